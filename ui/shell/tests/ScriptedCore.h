#pragma once

#include "shell/bridge/CoreEntry.h"

#include <QJsonObject>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// A core whose replies the test writes. Like the real core it serialises its
// main and secret entries on one mutex; it records what reached it and how
// many callers were in those entries at once (waiting for the mutex included).
class ScriptedCore final : public Shell::CoreEntry {
public:
    // Answers a parsed request; may throw to stand for a failing core. Without it (and
    // without the cloud's or the native list's) a request is refused as the real core
    // refuses one it cannot act on.
    std::function<std::string(const QJsonObject& request, const std::string& secret)> reply;
    // The cloud entry's answer; none, or a null one, is the real cloud entry's refusal.
    std::function<std::unique_ptr<Kelvra::SecureString>()> cloudReply;
    // The native list's answer to (action, data text, vault uuid).
    std::function<Kelvra::NativeListResult(const std::string&, const std::string&, const std::string&)> listReply;
    // The secure entry's secrets by "action/vault uuid"; as the real core, it gives
    // none for a vault it keeps nothing of, and refuses an action it does not know.
    std::map<std::string, std::string> secrets;
    int commandMillis = 0;         // time each command spends inside the core
    bool throwNonStandard = false; // the secret, unlock and vault entries throw a non-std exception
    // The requests ("type/action", "native_list/action", "secure/action") or whole
    // entries ("processCloud") whose replies echo the request or are no reply at all,
    // for the bridge's own tests, which the bridge hands on unread; such replies
    // stand for no reply of the core and are not held against it.
    std::set<std::string> echoes;

    std::string process(const std::string& request) override;
    std::string processWithSecret(const std::string& request, const Kelvra::SecureString& secret) override;
    std::unique_ptr<Kelvra::SecureString> processCloud(const Kelvra::SecureString& request) override;
    Kelvra::NativeListResult processNativeList(const std::string& action, const std::string& data,
                                               const std::string& vaultUuid) override;
    // Recorded and answered like the main entry; the vault uuid is recorded beside it.
    std::string processShare(const std::string& request, const std::string& vaultUuid) override;
    std::unique_ptr<Kelvra::SecureString> processSecure(const std::string& action,
                                                        const std::string& vaultUuid) override;
    std::string encryptSecret(const Kelvra::SecureString& secret) override;
    std::unique_ptr<Kelvra::SecureString> decryptSecret(const std::string& protectedText) override;
    void setActiveVault(const std::string& vaultUuid) override;
    void afterUnlock(bool firstUnlock) override;

    std::vector<std::string> requests() const;
    std::vector<std::string> shareVaults() const;
    std::vector<bool> afterUnlockCalls() const;
    int maxConcurrentCalls() const { return maxCalls_; }

private:
    std::string answer(const char* entry, const std::string& request, const std::string& secret);
    void recordUnlessEcho(const char* entry, const QString& key, const std::string& request, const std::string& answer);

    mutable std::mutex recordMutex_;
    std::mutex commandMutex_;
    std::vector<std::string> requests_;
    std::vector<std::string> shareVaults_;
    std::vector<bool> afterUnlock_;
    std::atomic<int> calls_{0};
    std::atomic<int> maxCalls_{0};
};
