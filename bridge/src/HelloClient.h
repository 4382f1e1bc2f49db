#pragma once

#include "SecureBuffer.h"
#include "hostbridge/Hostbridge.h"

namespace Kelvra::Bridge {

enum class HelloOperation { GetKey, SetKey, DeleteKey };

// One exchange with the hello helper, on a connection of its own, so that overlapping calls
// each get their own results:
// 1. connect to the helper's socket and check that the peer is this user's helper program;
//    when that fails: 7 with "_uwp_conn_failed", and nothing is sent;
// 2. send the request ("publicKey:" and the data with "darktheme", or "delete_hello_key");
// 3. a response whose status is not "Success" ends the exchange without a report;
// 4. delete: report the response's "message"; get and set: launch the helper's prompt;
// 5. report every result request ("message") that arrives until the helper closes.
// A connection that breaks or stalls before the call got its answer is reported once with
// "_uwp_conn_failed" too, so a caller never waits for an answer that cannot come.
// Blocks; run it on a worker.
void runHelloExchange(HelloOperation operation, SecureBuffer data, bool dark, hostbridge_callback callback);

} // namespace Kelvra::Bridge
