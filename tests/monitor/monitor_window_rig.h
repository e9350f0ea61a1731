/*
 * A test rig around one monitor window: a virtual clock feeds a simulated line factory, both feed
 * the AppState, and the window is built over that state and scripted dialogs in the constructor.
 * Member order matters: clock, lines, app, dialogs and password are constructed before the window
 * and destroyed after it, since the unique_ptr is declared last. Tests call show(), look controls
 * up by object name, and move time forward only through runUntil.
 */
#pragma once
// A monitor window on virtual time over the built-in simulated controllers
// (COM1 = "sim": families A, B, C at addresses 1, 2, 3, 9600 7E1 ASCII),
// with scripted message boxes.
#include "core/app_state.h"
#include "core/clock.h"
#include "monitor/logic/monitor_engine.h"
#include "monitor/widgets/monitor_controls.h"
#include "monitor/widgets/monitor_window.h"
#include "monitor/widgets/password_dialog.h"
#include "sim/lib/standard_line_factory.h"
#include "ui/dialogs.h"
#include "ui/gauge.h"
#include "ui/lamp.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <memory>

namespace zu::test {

// Port 1 names the simulated device and port 2 a plain device path, so WindowRig(2) selects the
// second entry.
inline PortDirectory WindowPorts() {
    PortDirectory p;
    p.set(1, QString::fromLatin1(kSimulatedDevice));
    p.set(2, QStringLiteral("/dev/zucomm-no-such-adapter"));
    return p;
}

struct WindowRig {
    VirtualClock clock;
    sim::StandardLineFactory lines{clock};
    AppState app{clock, lines, WindowPorts()};
    ScriptedDialogs dialogs;
    TZUCPassword password; // the one of the run, outliving the window
    std::unique_ptr<TPMonitor> window;

    explicit WindowRig(int comPort = 1) {
        app.Com = ComSetting{comPort, 9600, 7, 1, 1, false};
        window = std::make_unique<TPMonitor>(app, dialogs);
        // The password object is declared before window, so it is destroyed after the window that
        // keeps this pointer.
        window->setPasswordDialog(&password);
    }
    void show() {
        window->show();
        // Handles the events that showing posts, so geometry and visibility are settled before a
        // test inspects the window.
        QCoreApplication::processEvents();
    }

    template <class T = QWidget> T* find(const QString& name) const {
        return window->findChild<T*>(name);
    }
    QAction* action(const char* name) const { return find<QAction>(QLatin1String(name)); }
    QMenu* menu(const char* name) const { return find<QMenu>(QLatin1String(name)); }
    Lamp* lamp(const QString& name) const { return find<Lamp>(name); }
    // A missing lamp gives an invalid QColor, which differs from any real colour a test compares
    // against.
    QColor lampColour(const QString& name) const {
        const Lamp* l = lamp(name);
        return l ? l->brushColor() : QColor();
    }
    QString text(const QString& name) const {
        // Tries label, line edit and push button in that order; a missing name yields a
        // placeholder naming it, so a failed comparison shows which control was absent.
        if (auto* l = find<QLabel>(name))
            return l->text();
        if (auto* e = find<QLineEdit>(name))
            return e->text();
        if (auto* b = find<QPushButton>(name))
            return b->text();
        return QStringLiteral("<no control %1>").arg(name);
    }
    // Runs virtual time (and the events it posts) until pred holds.
    bool runUntil(const std::function<bool()>& pred, std::int64_t maxMs) {
        // Steps 10 ms at a time, handling events after each step, and returns pred() once more so
        // a timeout reads as false; with maxMs 25 it stops at 30 ms, overshooting by under one
        // step.
        const std::int64_t end = clock.nowMs() + maxMs;
        while (!pred() && clock.nowMs() < end) {
            clock.advance(10);
            QCoreApplication::processEvents();
        }
        return pred();
    }
};

inline QColor Q(Colour c) {
    return qColorOf(c);
}

} // namespace zu::test
