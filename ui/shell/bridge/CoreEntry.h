#pragma once

#include "cmd/NativeListResult.h"
#include "utils/SecureString.h"

#include <functional>
#include <memory>
#include <string>

namespace Shell {

// The core's command entries as the user interface calls them. The bridge talks
// only to this interface so that its tests can put a scripted core behind it.
class CoreEntry {
public:
    virtual ~CoreEntry() = default;

    virtual std::string process(const std::string& request) = 0;
    virtual std::string processWithSecret(const std::string& request, const Kelvra::SecureString& secret) = 0;
    virtual std::unique_ptr<Kelvra::SecureString> processCloud(const Kelvra::SecureString& request) = 0;
    // Item lists as records; the core holds its command mutex for the call.
    virtual Kelvra::NativeListResult processNativeList(const std::string& action, const std::string& data,
                                                       const std::string& vaultUuid) = 0;
    // The share entry, which takes no lock.
    virtual std::string processShare(const std::string& request, const std::string& vaultUuid) = 0;
    // Secrets kept by a vault; null when there is none. May throw.
    virtual std::unique_ptr<Kelvra::SecureString> processSecure(const std::string& action,
                                                                const std::string& vaultUuid) = 0;
    virtual std::string encryptSecret(const Kelvra::SecureString& secret) = 0;
    virtual std::unique_ptr<Kelvra::SecureString> decryptSecret(const std::string& protectedText) = 0;
    virtual void setActiveVault(const std::string& vaultUuid) = 0;
    virtual void afterUnlock(bool firstUnlock) = 0;

    // The core's events (name, type, data as JSON text, vault uuid), delivered on
    // the publishing thread. A core without events never calls the sink.
    using EventSink = std::function<void(const std::string& name, const std::string& type, const std::string& data,
                                         const std::string& vaultUuid)>;
    virtual void subscribeEvents(EventSink sink) { (void)sink; }
    // The events whose data holds a secret (sign-in records), the same way.
    using SecureEventSink = std::function<void(const std::string& name, const std::string& type,
                                               const Kelvra::SecureString& data, const std::string& vaultUuid)>;
    virtual void subscribeSecureEvents(SecureEventSink sink) { (void)sink; }
};

// The core library of this process.
std::shared_ptr<CoreEntry> makeKelvraCoreEntry();

} // namespace Shell
