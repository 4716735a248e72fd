/*
 * Reads and changes two settings records, each guarded by its own lock and each saved to its own
 * file. A read copies the record under that lock. A change takes its file's writer mutex, copies
 * the record, works out the next value from the copy, saves it and then moves it into the record.
 * The writer mutex spans the whole sequence, so two changes to one file can't start from the same
 * copy and lose one of them. MCP and control changes use separate mutexes and don't wait for each
 * other.
 */
#include "operations/settings_operations.hpp"

#include <mutex>

#include "platform/data_directory.hpp"
#include "project/settings_store.hpp"
#include "util/log.hpp"
#include "util/log_targets.hpp"

namespace glowmere::operations {
namespace {

// One change of a file at a time: the record may only take what was written.
std::mutex mcp_writer;
std::mutex control_writer;

template <class Config>
OpResult<Config> copy_record(const Services& services, const std::shared_ptr<util::PoisonableMutex<Config>>& record) {
    // The shared flag is tested first, so a failure in another store is reported even when this
    // record is sound.
    if (services.state_poisoned()) return op_err(ErrorKind::StatePoisoned);
    auto locked = record->lock();
    if (!locked) return op_err(ErrorKind::SettingsPoisoned);
    // The copy is made while `locked` still holds the record; the caller then works on a value of
    // its own.
    return Config(**locked);
}

template <class Config>
OpStatus commit_record(const std::shared_ptr<util::PoisonableMutex<Config>>& record, Config next) {
    auto locked = record->lock();
    if (!locked) return op_err(ErrorKind::SettingsPoisoned);
    **locked = std::move(next);
    return op_ok();
}

// Writes `config` with `save` into the data directory, then lets the record take it.
template <class Config, class Save>
OpStatus write_then_commit(const std::shared_ptr<util::PoisonableMutex<Config>>& record, Config next, Save&& save) {
    auto dir = platform::app_data_dir();
    if (!dir) return op_err(ErrorKind::DataDirMissing, std::move(dir).error());
    // `next` is only lent to `save` and moved afterwards, so the record takes the same value that
    // was written.
    if (auto saved = save(*dir, next); !saved) return op_err(ErrorKind::Refused, std::move(saved).error());
    return commit_record(record, std::move(next));
}

}  // namespace

OpResult<project::McpStatus> mcp_status(const Services& services) {
    auto config = copy_record(services, services.mcp_config);
    if (!config) return util::Err(std::move(config).error());
    return project::mcp_status_of(*config);
}

OpResult<project::McpStatus> update_mcp_settings(const Services& services, const project::McpUpdate& update) {
    std::scoped_lock writer(mcp_writer);
    auto current = copy_record(services, services.mcp_config);
    if (!current) return util::Err(std::move(current).error());
    auto next = project::apply_mcp_update(*current, update);
    if (!next) {
        // Only the port error has a kind of its own; other errors pass on their detail text.
        if (next.error().kind == project::McpUpdateError::Kind::PortBelowMinimum)
            return op_err(ErrorKind::PortOutOfRange);
        return op_err(ErrorKind::Refused, std::move(next).error().detail);
    }
    // Taken before `next` is moved away, because the log line and the return value both need it.
    auto status = project::mcp_status_of(*next);
    if (auto done = write_then_commit(services.mcp_config, std::move(next).value(), project::save_mcp_config); !done)
        return util::Err(std::move(done).error());
    log::info(util::kMcpCommandsLogTarget, "MCP settings updated (enabled={}, port={}, password={})", status.enabled,
              status.port, status.password_set ? "set" : "none");
    return status;
}

OpResult<project::ControlConfig> control_settings(const Services& services) {
    return copy_record(services, services.control_config);
}

OpStatus update_control_settings(const Services& services, project::ControlConfig incoming) {
    std::scoped_lock writer(control_writer);
    auto current = copy_record(services, services.control_config);
    if (!current) return util::Err(std::move(current).error());
    // The stored hash comes from the copy made under control_writer, so a token set just before
    // this call is not replaced by an older one.
    auto next = project::merge_control_settings(std::move(incoming), current->rest.password_hash);
    return write_then_commit(services.control_config, std::move(next), project::save_control_config);
}

OpStatus set_rest_token(const Services& services, std::string_view token) {
    std::scoped_lock writer(control_writer);
    auto current = copy_record(services, services.control_config);
    if (!current) return util::Err(std::move(current).error());
    auto hash = project::rest_token_hash(token);
    if (!hash) return op_err(ErrorKind::Refused, std::move(hash).error());
    // Only the hash changes in the copy; the other settings are written back as they were read.
    current->rest.password_hash = std::move(hash).value();
    return write_then_commit(services.control_config, std::move(current).value(), project::save_control_config);
}

}  // namespace glowmere::operations
