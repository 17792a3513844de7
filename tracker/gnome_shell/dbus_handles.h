/*
 * Ties libdbus handles to C++ scopes, so an early return still releases them. A wrapper takes over
 * the reference it is given and get() merely lends the pointer, so a caller must not unreference
 * what get() returns. Null is a valid empty state for connections and messages, tested through the
 * bool conversion.
 */
#pragma once

// Owners of libdbus references: each releases what it holds exactly once.

#include <dbus/dbus.h>

#include <utility>

namespace paneprobe {

// A private connection: closed, then unreferenced (libdbus requires a private
// connection to be closed by its owner).
class DbusConnection {
 public:
  DbusConnection() = default;
  explicit DbusConnection(DBusConnection* connection) : connection_(connection) {}
  ~DbusConnection() { reset(); }
  // Emptying the source leaves a single owner: its destructor then finds null and does nothing.
  DbusConnection(DbusConnection&& other) noexcept
      : connection_(std::exchange(other.connection_, nullptr)) {}
  DbusConnection& operator=(DbusConnection&& other) noexcept {
    if (this != &other) {
      reset();
      connection_ = std::exchange(other.connection_, nullptr);
    }
    return *this;
  }

  DBusConnection* get() const { return connection_; }
  explicit operator bool() const { return connection_ != nullptr; }
  void reset() {
    if (connection_ == nullptr) return;
    // Close comes first, because the unref may drop the last reference and leave the pointer dead.
    dbus_connection_close(connection_);
    dbus_connection_unref(connection_);
    connection_ = nullptr;
  }

 private:
  DBusConnection* connection_ = nullptr;
};

class DbusMessage {
 public:
  explicit DbusMessage(DBusMessage* message = nullptr) : message_(message) {}
  ~DbusMessage() {
    if (message_ != nullptr) dbus_message_unref(message_);
  }
  // Deleting the copies also suppresses the implicit moves, so a message stays in the scope that
  // wrapped it.
  DbusMessage(const DbusMessage&) = delete;
  DbusMessage& operator=(const DbusMessage&) = delete;

  DBusMessage* get() const { return message_; }
  explicit operator bool() const { return message_ != nullptr; }

 private:
  DBusMessage* message_;
};

class DbusErrorHolder {
 public:
  // libdbus requires an initialized error before any call may fill it; freeing one that was never
  // set is harmless.
  DbusErrorHolder() { dbus_error_init(&error_); }
  ~DbusErrorHolder() { dbus_error_free(&error_); }
  DbusErrorHolder(const DbusErrorHolder&) = delete;
  DbusErrorHolder& operator=(const DbusErrorHolder&) = delete;

  DBusError* get() { return &error_; }
  bool is_set() const { return dbus_error_is_set(&error_); }
  bool has_name(const char* name) const { return dbus_error_has_name(&error_, name); }

 private:
  DBusError error_;
};

}  // namespace paneprobe
