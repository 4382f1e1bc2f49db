#pragma once

// Sync error numbers are component x 100000 + step x 1000 + the magnitude of the
// underlying code; these look at the last part.

// A password that differs between the local vault and its remote copy, which the
// user can resolve.
bool isResolvableSyncError(int errorNumber);
// A host name that did not resolve.
bool isHostNotResolvedSyncError(int errorNumber);
