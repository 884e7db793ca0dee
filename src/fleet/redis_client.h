#pragma once
// One blocking connection to the broker over hiredis, with time limits on every read and
// write. Its users run it on threads of their own, never on the GUI thread or a worker.
// Arguments go as binary-safe argument vectors: nothing is ever formatted into a command text.

#include "orlo/fleet/fleet_messages.h"
#include "orlo/fleet/fleet_settings.h"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct redisContext;
struct redisReply;

namespace orlo {

struct RedisReplyFree {
    void operator()(redisReply* reply) const;
};
using RedisReply = std::unique_ptr<redisReply, RedisReplyFree>;

class RedisClient {
public:
    RedisClient();
    ~RedisClient();
    RedisClient(const RedisClient&) = delete;
    RedisClient& operator=(const RedisClient&) = delete;

    // Connects and authenticates; false with the reason in `problem` (never the password). `refused`
    // is set when the broker answered but would not let this user in (wrong user, password or ACL).
    bool open(const FleetSettings& settings, std::chrono::milliseconds timeout, std::string& problem,
              bool& refused);
    void close();
    bool connected() const;

    // One command; null when the connection failed (it is closed then; `problem` says why).
    RedisReply run(const std::vector<std::string>& args, std::string& problem);
    // Several commands written at once, their replies read in order; empty when the connection
    // failed.
    std::vector<RedisReply> pipeline(const std::vector<std::vector<std::string>>& commands,
                                     std::string& problem);

    // The broker's clock, ms since the epoch; -1 when it could not be read.
    std::int64_t brokerTimeMs(std::string& problem);

private:
    redisContext* context_ = nullptr;
};

// Reply helpers: a reply's kind and texts.
bool IsError(const redisReply* reply);
std::string ErrorText(const redisReply* reply);  // the error, or empty
std::string_view ReplyText(const redisReply* reply);
// An array of field–value pairs (a hash, a stream entry's fields); false when it is not one.
bool ReplyFields(const redisReply* reply, StreamFields& fields);

// A stream read's reply (XREADGROUP, XRANGE): its entries; entries whose shape is wrong are
// given with `valid` false, so that the reader can drop them by id.
struct StreamEntry {
    std::string id;
    StreamFields fields;
    bool valid = true;
};
std::vector<StreamEntry> ReadEntries(const redisReply* entries);

}  // namespace orlo
