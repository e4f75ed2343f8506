// An X server of a test's own (Xvfb), with no window manager, stopped at the end.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <xcb/xcb.h>

namespace pellwick::testing {

class PrivateXServer {
public:
    PrivateXServer() = default;
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // Starts the server and waits until it answers. False, with the reason, when it cannot.
    bool start(QString& reason);
    // ":<n>", once started.
    const QByteArray& display() const { return display_; }

private:
    bool answers() const;

    QProcess server_;
    QByteArray display_;
};

// Plays the window manager and a client: a window of its own, and the root's
// active-window property.
struct FakeWindowManager {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_window_t window = 0;
    xcb_atom_t active = 0;
    xcb_atom_t pid = 0;

    explicit FakeWindowManager(const char* display);
    ~FakeWindowManager();
    xcb_atom_t atom(const char* name);
    void setPid(quint32 value);
    void setMachine(const QByteArray& host);
    void activate(xcb_window_t w);
    // Each change is done by the server when it returns, so that another connection sees it.
    void sync();
};


}  // namespace pellwick::testing
