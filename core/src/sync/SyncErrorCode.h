#pragma once

namespace Kelvra {

// The engine's own failure codes (negative); the sync error number carries their absolute value.
enum SyncErrorCodes : int {
    kSyncTaskFailed = -970,    // a task of the engine ended in an exception
    kSyncRemoteChanged = -971, // the remote kept changing between merge and upload
    kSyncStoreCloudCredentialsFailed = -972,
    kSyncNoKey = -973,
    kSyncNoMasterPassword = -974,
    kSyncLocalCopyCorrupt = -975,
    kSyncLocalCopyDoesNotOpen = -976,
    kSyncRemoteFileMissing = -985,
    kSyncPrimaryHasNoKey = -986,
    kSyncCloudCopyDoesNotOpen = -989,
    kSyncInstallFailed = -990,
    kSyncVaultsDiffer = -991,
    kSyncCloudCopyCorrupt = -992,
    kSyncUnpackFailed = -993,
    kSyncPackFailed = -994,
    kSyncCloudCopyMissing = -995,
    kSyncMergeFailed = -996,
    kSyncLocalVaultMissing = -997,
    kSyncCloudCopyOlder = -998,
    kSyncCloudCopyNewer = -999,
};

// remoteType × 100000 + step × 1000 + |code|: the number the user sees for a failed sync.
int makeSyncErrorCode(int remoteType, int step, int code);

} // namespace Kelvra
