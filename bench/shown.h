// How the start-up harnesses end: once the window they wait for has painted
// itself and the display has taken what it drew, the process ends there and
// then, with the given status. Tearing the program down is no part of its
// start, so neither harness pays for it.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

class EndWhenShown : public QObject {
public:
    // status(window) for each window that paints: the status to end with
    // once it is shown, or nothing to wait on.
    explicit EndWhenShown(
        std::function<std::optional<int>(QWidget*)> status, QObject* parent = nullptr)
        : QObject(parent)
        , m_status(std::move(status))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() != QEvent::Paint || !widget || !widget->isWindow())
            return false;
        if (const std::optional<int> status = m_status(widget)) {
            // Once the paint is done and sent; sync() waits for the display.
            QTimer::singleShot(0, [code = *status] {
                QGuiApplication::sync();
                std::fflush(nullptr);
                ::_exit(code);
            });
        }
        return false;
    }

private:
    std::function<std::optional<int>(QWidget*)> m_status;
};
