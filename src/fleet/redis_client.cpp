#include "redis_client.h"

#include <hiredis/hiredis.h>

#include <sys/time.h>

namespace orlo {
namespace {

timeval TimeVal(std::chrono::milliseconds limit) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(limit.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((limit.count() % 1000) * 1000);
    return tv;
}

}  // namespace

void RedisReplyFree::operator()(redisReply* reply) const {
    if (reply) freeReplyObject(reply);
}

RedisClient::RedisClient() = default;
RedisClient::~RedisClient() { close(); }

void RedisClient::close() {
    if (context_) redisFree(context_);
    context_ = nullptr;
}

bool RedisClient::connected() const { return context_ != nullptr; }

bool RedisClient::open(const FleetSettings& settings, std::chrono::milliseconds timeout, std::string& problem,
                       bool& refused) {
    close();
    refused = false;
    const auto address = ParseBrokerUrl(settings.url, problem);
    if (!address) {
        refused = true;
        return false;
    }
    context_ = redisConnectWithTimeout(address->host.c_str(), address->port, TimeVal(timeout));
    if (!context_ || context_->err) {
        problem = "cannot reach the broker at " + address->host + ":" + std::to_string(address->port) +
                  (context_ ? std::string(": ") + context_->errstr : std::string());
        close();
        return false;
    }
    redisSetTimeout(context_, TimeVal(timeout));
    redisEnableKeepAlive(context_);
    const std::string user = !settings.user.empty() ? settings.user : address->user;
    if (!user.empty() || !settings.password.empty()) {
        std::vector<std::string> auth{"AUTH"};
        if (!user.empty()) auth.push_back(user);
        auth.push_back(settings.password);
        std::string failure;
        RedisReply reply = run(auth, failure);
        if (!reply) {
            problem = failure;
            return false;
        }
        if (IsError(reply.get())) {
            // The broker's own words ("WRONGPASS invalid username-password pair or user is
            // disabled.") hold no password.
            problem = "the broker refused user \"" + (user.empty() ? std::string("default") : user) +
                      "\": " + ErrorText(reply.get());
            refused = true;
            close();
            return false;
        }
    }
    if (address->database != 0) {
        std::string failure;
        RedisReply reply = run({"SELECT", std::to_string(address->database)}, failure);
        if (!reply || IsError(reply.get())) {
            problem = reply ? "the broker refused database " + std::to_string(address->database) + ": " +
                                  ErrorText(reply.get())
                            : failure;
            refused = reply != nullptr;
            close();
            return false;
        }
    }
    return true;
}

RedisReply RedisClient::run(const std::vector<std::string>& args, std::string& problem) {
    auto replies = pipeline({args}, problem);
    if (replies.empty()) return nullptr;
    return std::move(replies.front());
}

std::vector<RedisReply> RedisClient::pipeline(const std::vector<std::vector<std::string>>& commands,
                                              std::string& problem) {
    std::vector<RedisReply> replies;
    if (!context_) {
        problem = "not connected to the broker";
        return replies;
    }
    for (const auto& args : commands) {
        std::vector<const char*> argv;
        std::vector<size_t> lengths;
        for (const std::string& arg : args) {
            argv.push_back(arg.data());
            lengths.push_back(arg.size());
        }
        if (redisAppendCommandArgv(context_, static_cast<int>(argv.size()), argv.data(), lengths.data()) !=
            REDIS_OK) {
            problem = std::string("lost the broker: ") + context_->errstr;
            close();
            return {};
        }
    }
    for (std::size_t i = 0; i < commands.size(); ++i) {
        void* reply = nullptr;
        if (redisGetReply(context_, &reply) != REDIS_OK || !reply) {
            problem =
                std::string("lost the broker: ") + (context_->errstr[0] ? context_->errstr : "no reply");
            close();
            return {};
        }
        replies.emplace_back(static_cast<redisReply*>(reply));
    }
    return replies;
}

std::int64_t RedisClient::brokerTimeMs(std::string& problem) {
    RedisReply reply = run({"TIME"}, problem);
    if (!reply || reply->type != REDIS_REPLY_ARRAY || reply->elements != 2) return -1;
    const std::string seconds(ReplyText(reply->element[0])), micros(ReplyText(reply->element[1]));
    try {
        return std::stoll(seconds) * 1000 + std::stoll(micros) / 1000;
    } catch (...) {
        return -1;
    }
}

bool IsError(const redisReply* reply) { return reply && reply->type == REDIS_REPLY_ERROR; }

std::string ErrorText(const redisReply* reply) {
    return IsError(reply) ? std::string(reply->str, reply->len) : std::string();
}

std::string_view ReplyText(const redisReply* reply) {
    if (!reply || (reply->type != REDIS_REPLY_STRING && reply->type != REDIS_REPLY_STATUS &&
                   reply->type != REDIS_REPLY_ERROR))
        return {};
    return {reply->str, reply->len};
}

bool ReplyFields(const redisReply* reply, StreamFields& fields) {
    fields.clear();
    if (!reply || reply->type != REDIS_REPLY_ARRAY || reply->elements % 2 != 0) return false;
    for (std::size_t i = 0; i + 1 < reply->elements; i += 2) {
        const redisReply* key = reply->element[i];
        const redisReply* value = reply->element[i + 1];
        if (!key || key->type != REDIS_REPLY_STRING || !value || value->type != REDIS_REPLY_STRING)
            return false;
        fields.emplace_back(std::string(key->str, key->len), std::string(value->str, value->len));
    }
    return true;
}

std::vector<StreamEntry> ReadEntries(const redisReply* entries) {
    std::vector<StreamEntry> out;
    if (!entries || entries->type != REDIS_REPLY_ARRAY) return out;
    for (std::size_t i = 0; i < entries->elements; ++i) {
        const redisReply* entry = entries->element[i];
        if (!entry || entry->type != REDIS_REPLY_ARRAY || entry->elements != 2 ||
            entry->element[0]->type != REDIS_REPLY_STRING)
            continue;  // no id to answer or acknowledge
        StreamEntry e;
        e.id = std::string(ReplyText(entry->element[0]));
        // An entry deleted while it was pending comes back with no fields (nil).
        e.valid = ReplyFields(entry->element[1], e.fields);
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace orlo
