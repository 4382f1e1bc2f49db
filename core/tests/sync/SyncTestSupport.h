/*
 * Lets a test drive sync code against a remote it controls while the thread that owns the
 * application keeps handling Qt events. The scripted remote records a call before that call can
 * block, so a test can see it arrive, change something, and then let it go on. The two forwarding
 * remotes share ownership of an inner remote and hand it the type and paths unchanged, adding
 * hooks or drawn faults around it. Calls may come from several threads, so call records, scripts
 * and draws are kept under a mutex and the counters are atomic.
 */
#pragma once
// The application object of the sync tests, a wait that turns its event loop, and a scripted
// remote that answers chosen replies and can hold a call until the test releases it.

#include "../support/TempDir.h"

#include "sync/adapter/RemoteAdaptor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace SyncTest {

// Returns a fresh check of the condition, so one that turns true in the last round still counts.
// The condition therefore runs at least twice and must bear repeating. The time limit is tested
// between rounds, so a slow event handler can overrun it, and with 0 ms no events are processed.
inline bool spinUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// The condition is never true, so events are processed for the whole time.
inline void spinFor(int ms)
{
    spinUntil([] { return false; }, ms);
}

// Needs a live application object, since the instance is dereferenced unchecked here.
inline bool onApplicationThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

// One recorded adaptor call.
struct Call {
    std::string operation, remotePath, localPath;
    // Also false when no application object exists at the time of the call.
    bool onApplicationThread;
};

// Answers each operation from its script (first entry first, the last one repeated), "{}" when
// none is scripted. A download that succeeds writes `downloadBytes` to the local path. While
// held, every call waits until release().
class FakeAdaptor : public Kelvra::RemoteAdaptor {
public:
    explicit FakeAdaptor(int type = Kelvra::RemoteFolder, std::string name = "fake")
        : type_(type), name_(std::move(name))
    {
    }

    // Replaces the operation's earlier script instead of adding to it. The replies {"a", "b"}
    // answer a, b, b and so on; an empty list brings back "{}". The reply "throw" makes the call
    // throw. The key is the name passed to answer(), which for clearAllDataFromAdaptor is "clear".
    void script(const std::string& operation, std::vector<std::string> replies)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        scripts_[operation] = std::deque<std::string>(replies.begin(), replies.end());
    }
    void hold()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = true;
    }
    void release()
    {
        {
            // The inner scope gives up the mutex before the notification, so woken calls need not
            // block on it again. Several calls may be held at once, hence notify_all.
            std::lock_guard<std::mutex> lock(mutex_);
            held_ = false;
        }
        released_.notify_all();
    }
    // Hands out a copy, so the test can read it while other threads go on recording.
    std::vector<Call> calls()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    // A call that is not held raises and lowers the count under one lock, so it is never seen
    // here. A count of 1 means that a call has reached its wait, though after release() it still
    // counts until it has the mutex back.
    int waitingCalls()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return waiting_;
    }
    std::string downloadBytes = "remote bytes";
    std::function<void(const std::string&)> refresh;

    void setAuthentication(const std::string& record) override { authentication = record; }
    std::string download(int, const std::string& remotePath, const std::string& localPath) override
    {
        std::string reply = answer("download", remotePath, localPath);
        // Any reply containing the text "error" counts as failed, even {"error_code":0}, and
        // leaves the local file untouched. A scripted "throw" leaves through answer() before this
        // point.
        if (reply.find("error") == std::string::npos) {
            FILE* f = std::fopen(localPath.c_str(), "wb");
            if (f) {
                std::fwrite(downloadBytes.data(), 1, downloadBytes.size(), f);
                std::fclose(f);
            }
        }
        return reply;
    }
    std::string upload(int, const std::string& remotePath, const std::string& localPath) override
    {
        return answer("upload", remotePath, localPath);
    }
    std::string remove(int, const std::string& path) override { return answer("remove", path, ""); }
    std::string createFolder(int, const std::string& path) override { return answer("createFolder", path, ""); }
    std::string getFileMeta(int, const std::string& path) override { return answer("getFileMeta", path, ""); }
    std::string getFolderMeta(int, const std::string& path) override { return answer("getFolderMeta", path, ""); }
    // The default "{}" counts as success; only the exact reply "false" reports failure.
    bool clearAllDataFromAdaptor() override { return answer("clear", "", "") != "false"; }
    int getRemoteType() const override { return type_; }
    std::string getRemoteName() const override { return name_; }
    void setAuthRefreshCallback(AuthRefreshCallback callback) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        refresh = std::move(callback);
    }

    std::string authentication;

private:
    std::string answer(const std::string& operation, const std::string& remotePath, const std::string& localPath)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Recorded before the wait, so calls() already shows a call that is still held.
        calls_.push_back({operation, remotePath, localPath, QCoreApplication::instance() && onApplicationThread()});
        ++waiting_;
        // Waiting gives up the mutex, so the test can still use script(), calls() and release().
        // The reply is picked afterwards, so a script set during the hold applies to the held
        // call.
        released_.wait(lock, [this] { return !held_; });
        --waiting_;
        auto& script = scripts_[operation];
        if (script.empty())
            return "{}";
        std::string reply = script.front();
        // The last entry stays in the queue, which is what makes it repeat.
        if (script.size() > 1)
            script.pop_front();
        // The entry has already been taken if others follow, so {"throw", "{}"} fails once and
        // then succeeds. The lock is released as the exception unwinds.
        if (reply == "throw")
            throw std::runtime_error("scripted failure");
        return reply;
    }

    const int type_;
    const std::string name_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
    int waiting_ = 0;
    std::map<std::string, std::deque<std::string>> scripts_;
    std::vector<Call> calls_;
};

// A remote that forwards every call to another one and lets the test act just before a chosen
// metadata call, as another device writing the remote at that moment would.
class InterposedRemote : public Kelvra::RemoteAdaptor {
public:
    explicit InterposedRemote(std::shared_ptr<Kelvra::RemoteAdaptor> inner) : inner_(std::move(inner)) {}

    // Called with the number (from 1) of each metadata call, before it is forwarded.
    std::function<void(int)> beforeFileMeta;
    // Called with the remote path of each upload, before it is forwarded.
    std::function<void(const std::string&)> beforeUpload;

    void setAuthentication(const std::string& record) override { inner_->setAuthentication(record); }
    std::string download(int type, const std::string& remotePath, const std::string& localPath) override
    {
        return inner_->download(type, remotePath, localPath);
    }
    std::string upload(int type, const std::string& remotePath, const std::string& localPath) override
    {
        // Calling an empty std::function would throw, so an unset hook is skipped.
        if (beforeUpload)
            beforeUpload(remotePath);
        return inner_->upload(type, remotePath, localPath);
    }
    std::string remove(int type, const std::string& path) override { return inner_->remove(type, path); }
    std::string createFolder(int type, const std::string& path) override { return inner_->createFolder(type, path); }
    std::string getFileMeta(int type, const std::string& path) override
    {
        // The atomic increment gives overlapping calls different numbers. Folder metadata calls
        // are not counted.
        const int call = ++fileMetaCalls_;
        if (beforeFileMeta)
            beforeFileMeta(call);
        return inner_->getFileMeta(type, path);
    }
    std::string getFolderMeta(int type, const std::string& path) override { return inner_->getFolderMeta(type, path); }
    bool clearAllDataFromAdaptor() override { return inner_->clearAllDataFromAdaptor(); }
    int getRemoteType() const override { return inner_->getRemoteType(); }
    std::string getRemoteName() const override { return inner_->getRemoteName(); }
    void setAuthRefreshCallback(AuthRefreshCallback callback) override
    {
        inner_->setAuthRefreshCallback(std::move(callback));
    }

private:
    std::shared_ptr<Kelvra::RemoteAdaptor> inner_;
    std::atomic<int> fileMetaCalls_{0};
};

// A remote that forwards to another one, except that a seeded draw makes a call fail: an error
// answer, an answer that is no JSON, a download cut short, or an upload carried out whose answer
// is lost. `beforeFileMeta` lets the test change the remote just before a metadata call, as
// another device uploading at that moment would.
class FaultyRemote : public Kelvra::RemoteAdaptor {
public:
    // The same seed gives the same series of draws, but with overlapping calls the thread order
    // decides which call gets which draw.
    FaultyRemote(std::shared_ptr<Kelvra::RemoteAdaptor> inner, unsigned seed) : inner_(std::move(inner)), draw_(seed) {}

    // While false, nothing is drawn, so the generator keeps its place in the series.
    std::atomic<bool> faulty{true};
    // Counts draws other than None, including a LostAnswer drawn by download or getFileMeta, which
    // those two forward like a normal call.
    std::atomic<int> faults{0};
    std::function<void(int)> beforeFileMeta;

    void setAuthentication(const std::string& record) override { inner_->setAuthentication(record); }
    std::string download(int type, const std::string& remotePath, const std::string& localPath) override
    {
        switch (fault()) {
        case Fault::Error:
            return R"({"error_code":503,"error_state":7})";
        case Fault::Garbage: {
            const std::string reply = inner_->download(type, remotePath, localPath);
            // The inner reply is returned as it came, so only the shortened file shows that the
            // download was cut.
            truncateToHalf(localPath);
            return reply;
        }
        default:
            return inner_->download(type, remotePath, localPath);
        }
    }
    std::string upload(int type, const std::string& remotePath, const std::string& localPath) override
    {
        switch (fault()) {
        // The inner remote is not called, so nothing was stored, unlike in the next two cases.
        case Fault::Error:
            return R"({"error_code":500,"error_state":8})";
        case Fault::Garbage:
            inner_->upload(type, remotePath, localPath);
            return "<html><body>Sign in to the network</body></html>";
        // The upload has taken place although the answer reports an error, so a retry meets a
        // remote that already holds the file.
        case Fault::LostAnswer:
            inner_->upload(type, remotePath, localPath);
            return R"({"error_code":504,"error_state":8})";
        default:
            return inner_->upload(type, remotePath, localPath);
        }
    }
    // Removal and the folder calls never draw a fault.
    std::string remove(int type, const std::string& path) override { return inner_->remove(type, path); }
    std::string createFolder(int type, const std::string& path) override { return inner_->createFolder(type, path); }
    std::string getFileMeta(int type, const std::string& path) override
    {
        const int call = ++fileMetaCalls_;
        // Runs before the draw, so the test's change reaches the remote even if this call then
        // fails.
        if (beforeFileMeta)
            beforeFileMeta(call);
        switch (fault()) {
        case Fault::Error:
            return R"({"error_code":503,"error_state":4})";
        case Fault::Garbage:
            return "<html><body>Sign in to the network</body></html>";
        default:
            return inner_->getFileMeta(type, path);
        }
    }
    std::string getFolderMeta(int type, const std::string& path) override { return inner_->getFolderMeta(type, path); }
    bool clearAllDataFromAdaptor() override { return inner_->clearAllDataFromAdaptor(); }
    int getRemoteType() const override { return inner_->getRemoteType(); }
    std::string getRemoteName() const override { return inner_->getRemoteName(); }
    void setAuthRefreshCallback(AuthRefreshCallback callback) override
    {
        inner_->setAuthRefreshCallback(std::move(callback));
    }

private:
    // The order matters: fault() casts the numbers 1 to 3 to these values.
    enum class Fault { None, Error, Garbage, LostAnswer };
    // About one call in three fails.
    Fault fault()
    {
        if (!faulty)
            return Fault::None;
        // The generator's state changes with each draw and must not be advanced by two threads at
        // once.
        std::lock_guard<std::mutex> lock(mutex_);
        const unsigned n = draw_() % 9;
        // Draws 0 to 5 give None, 6 gives Error (1), 7 Garbage (2) and 8 LostAnswer (3), so each
        // fault has about one chance in nine.
        const Fault drawn = n < 6 ? Fault::None : static_cast<Fault>(n - 5);
        if (drawn != Fault::None)
            ++faults;
        return drawn;
    }
    // A 12-byte file keeps 6 bytes and a 1-byte file becomes empty. The error_code overloads
    // report failure without throwing, so a download that left no file is passed over.
    static void truncateToHalf(const std::string& path)
    {
        std::error_code error;
        const auto size = std::filesystem::file_size(path, error);
        if (!error)
            std::filesystem::resize_file(path, size / 2, error);
    }

    std::shared_ptr<Kelvra::RemoteAdaptor> inner_;
    std::mutex mutex_;
    std::mt19937 draw_;
    std::atomic<int> fileMetaCalls_{0};
};

} // namespace SyncTest
