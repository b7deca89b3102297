// Test aids for the window's tests: answering a real modal dialog through its
// widgets, choosing a file in Qt's own file dialog as a user would, and
// waiting on a condition while Qt's events run.
#pragma once

#include <functional>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "runtime/test_support.h"

// Calls answer with each modal widget that comes up, once each, so that one
// answer can take a dialog and then the box that follows it. Whatever dialog
// is still modal when timeoutMs has passed is rejected, so that a test whose
// answer never comes fails instead of hanging. Arm it before the call that
// shows the dialog.
class ModalAnswer {
public:
    explicit ModalAnswer(std::function<void(QWidget*)> answer, int timeoutMs = kLongestWaitMs)
        : m_answer(std::move(answer))
    {
        // Precise, as a Windows Qt's ordinary timers can be held back for
        // good on a loaded machine (see window/off_thread.cpp).
        m_poll.setTimerType(Qt::PreciseTimer);
        m_guard.setTimerType(Qt::PreciseTimer);
        m_poll.setInterval(5);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == m_last)
                return;
            m_last = modal;
            ++m_answered;
            m_answer(modal);
        });
        m_guard.setSingleShot(true);
        m_guard.setInterval(timeoutMs);
        QObject::connect(&m_guard, &QTimer::timeout, [this] {
            m_poll.stop();
            while (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                m_timedOut = true;
                dialog->reject();
                QApplication::processEvents();
            }
        });
        m_poll.start();
        m_guard.start();
    }

    // How many modal widgets were answered.
    int answered() const { return m_answered; }
    bool timedOut() const { return m_timedOut; }

private:
    std::function<void(QWidget*)> m_answer;
    QTimer m_poll;
    QTimer m_guard;
    QPointer<QWidget> m_last;
    int m_answered = 0;
    bool m_timedOut = false;
};

// Answers Qt's own file dialog as a user would: types path into its name
// field and presses Return.
inline void ChooseThrough(QWidget* modal, const QString& path)
{
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(path);
    QTest::keyClick(name, Qt::Key_Return);
}

// Runs Qt's events until ready() holds or timeoutMs has passed; ready()'s
// last answer.
inline bool WaitFor(const std::function<bool()>& ready, int timeoutMs = kLongestWaitMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!ready()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    return true;
}
