#pragma once
// The help window: the manual (help.html, or its translation for the window's
// language) in a text browser inside the program, so help works where no web
// browser is registered with the desktop. "Open in browser" hands the same
// page to the desktop as an extra.

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QTextBrowser;
class QUrl;

// The file name of the help page of a language code of the window ("DE" ->
// help_de.html); English (and an unknown code) is help.html.
QString helpFileName(const QString& languageCode);
// The help page to show for a language: its translation where one is found
// among the program's data files, else the English page. Empty when not even
// the English page is found.
QString findHelpPage(const QString& languageCode);

class THelpWindow : public QDialog {
    Q_OBJECT
public:
    explicit THelpWindow(QWidget* parent = nullptr);

    // Shows the page of the language (the texts are the window's own:
    // title, the two buttons, and the note for a missing page).
    void showPage(const QString& languageCode, const QString& title, const QString& openInBrowser,
                  const QString& close, const QString& missingNote);
    // The page shown (empty when none was found).
    const QString& page() const { return page_; }
    QTextBrowser* browser() const { return browser_; }
    QPushButton* openInBrowserButton() const { return openInBrowser_; }
    // The red note under the page (hidden until there is something to say).
    QLabel* note() const { return note_; }

    // Hands a page to the desktop's browser; replaceable by tests. Returns
    // whether the desktop took it.
    std::function<bool(const QUrl&)> openExternally;
    // Said when the desktop did not take the page.
    QString browserMissingNote;

private:
    QTextBrowser* browser_;
    QPushButton* openInBrowser_;
    QPushButton* close_;
    QLabel* note_;
    QString page_;
};
