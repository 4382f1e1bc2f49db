#pragma once

#include "notify/INMSubscriber.h"
#include "notify/NotificationManager.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

// Stands where the browser channel hears the assistant's answers: each one is
// kept as "name client data". The publisher keeps its subscribers for the life
// of the process, so one recorder serves every test of a program.
class ChannelRecorder : public Kelvra::INMSubscriber {
public:
    static ChannelRecorder& instance()
    {
        static const std::shared_ptr<ChannelRecorder> recorder = [] {
            auto made = std::make_shared<ChannelRecorder>();
            Kelvra::NotificationManager::instance().addHelperSubscriber(made);
            return made;
        }();
        return *recorder;
    }

    QStringList take()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        QStringList all;
        all.swap(heard_);
        return all;
    }

    void notify(const std::string&, const std::string&, const std::string&, std::string) override {}
    void notifySecure(const std::string&, const std::string&, const Kelvra::SecureString&, std::string) override {}
    void notifyHelper(const std::string& name, const std::string& data, const std::string& clientUuid) override
    {
        std::lock_guard<std::mutex> guard(mutex_);
        heard_ << QString::fromStdString(name + " " + clientUuid + " " + data);
    }

private:
    std::mutex mutex_;
    QStringList heard_;
};
