// A hidden single-line text field used as a variable (Weirdchar, Savefile):
// text gives back exactly the text last set, line breaks included, which a
// QLineEdit would drop. It draws nothing and takes no focus.
#pragma once

#include <QString>
#include <QWidget>

class TextField : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)

public:
    explicit TextField(const QString& text, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_text(text)
    {
        setFocusPolicy(Qt::NoFocus);
    }

    const QString& text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }

private:
    QString m_text;
};
