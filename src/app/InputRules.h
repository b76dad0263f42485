#pragma once
// Typing limits of the edits and the per-control hint switch.
//
// An edit's limits are dynamic properties of the window definition:
//   tarvoMaxLength (int)   at most this many characters can be typed
//   tarvoKeys (string)     "digits": 0-9 only; "dial": 0-9, '*' and '#'
// They act on typing only: text set from code or loaded from a file is never
// cut (QLineEdit::setMaxLength would cut it).
//
// (A control's hint display switch is the "hintShown" property of
// app/LanguageFile.h, honoured by its HintDisplayFilter.)

#include <QObject>

#include <functional>

class QLineEdit;
class QWidget;

class TKeyFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Installs the filter on every edit below root that has a limit.
    void installOn(QWidget* root);
    // Whether typing text (one key's text) into edit is allowed.
    static bool accepts(const QLineEdit* edit, const QString& typed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Turns a mouse click on a widget that has no click signal (a picture) into
// a call.
class TClickFilter : public QObject {
    Q_OBJECT
public:
    TClickFilter(QObject* parent, std::function<void()> onClick)
        : QObject(parent), onClick_(std::move(onClick)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> onClick_;
};
