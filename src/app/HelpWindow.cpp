/*
 * Finds the help page for a language code and shows it in a non-modal dialog. The dialog has a
 * text browser, buttons to open the page externally or close, and a red note that starts hidden.
 * helpFileName maps a code to a page name, and findHelpPage falls back to help.html. showPage
 * reloads the browser only when the found path changed. openExternally can be replaced; when it is
 * empty or fails, the note shows browserMissingNote.
 */
#include "app/HelpWindow.h"
#include "app/LanguageFile.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

// Codes compare without case, so "sp" gives help_es.html; any code not in the table gives
// help.html.
QString helpFileName(const QString& languageCode) {
    static const struct {
        const char* code;
        const char* suffix;
    } kPages[] = {{"DE", "de"}, {"RU", "ru"}, {"SP", "es"}, {"F", "fr"}, {"I", "it"}};
    for (const auto& page : kPages) {
        if (languageCode.compare(QLatin1String(page.code), Qt::CaseInsensitive) == 0)
            return QStringLiteral("help_%1.html").arg(QLatin1String(page.suffix));
    }
    return QStringLiteral("help.html");
}

QString findHelpPage(const QString& languageCode) {
    // The language's page is tried first, then help.html; an unknown code names help.html in both
    // tries. An empty result means neither file was found.
    for (const QString& name : {helpFileName(languageCode), QStringLiteral("help.html")}) {
        const QString path = findDataFile(name);
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

THelpWindow::THelpWindow(QWidget* parent)
    : QDialog(parent), browser_(new QTextBrowser(this)), openInBrowser_(new QPushButton(this)),
      close_(new QPushButton(this)), note_(new QLabel(this)) {
    setObjectName(QStringLiteral("HelpWindow"));
    browser_->setObjectName(QStringLiteral("HelpBrowser"));
    browser_->setOpenExternalLinks(true); // web links go to the desktop; anchors stay here
    openInBrowser_->setObjectName(QStringLiteral("HelpOpenInBrowser"));
    // Without this the button would be the dialog's default, and Enter in the window would open
    // the external browser.
    openInBrowser_->setAutoDefault(false);
    close_->setObjectName(QStringLiteral("HelpClose"));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(openInBrowser_, QDialogButtonBox::ActionRole);
    buttons->addButton(close_, QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(browser_);
    note_->setObjectName(QStringLiteral("HelpNote"));
    note_->setStyleSheet(QStringLiteral("color: #c00000;"));
    note_->setWordWrap(true);
    note_->hide();
    layout->addWidget(note_);
    layout->addWidget(buttons);
    resize(760, 600);
    setModal(false);

    openExternally = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    connect(close_, &QPushButton::clicked, this, &QDialog::close);
    connect(openInBrowser_, &QPushButton::clicked, this, [this] {
        if (page_.isEmpty())
            return;
        // An empty openExternally counts as a failure, the same as a refused open.
        if (!openExternally || !openExternally(QUrl::fromLocalFile(page_))) {
            // Nothing registered for web pages: the page stays readable here,
            // and the technician learns why no browser came up.
            note_->setText(browserMissingNote);
            note_->show();
        }
    });
}

void THelpWindow::showPage(const QString& languageCode, const QString& title, const QString& openInBrowser,
                           const QString& close, const QString& missingNote) {
    setWindowTitle(title);
    openInBrowser_->setText(openInBrowser);
    close_->setText(close);
    const QString page = findHelpPage(languageCode);
    // The browser is reloaded only for a new path, so calling again with the same language keeps
    // the reader's scroll position and link history.
    if (page != page_) {
        page_ = page;
        if (page_.isEmpty()) {
            // No page was found: the browser shows the given text, and the external-browser button
            // is disabled below.
            browser_->setPlainText(missingNote);
        } else {
            // The search path is the page's folder, so its relative images and links resolve
            // there.
            browser_->setSearchPaths({QFileInfo(page_).absolutePath()});
            browser_->setSource(QUrl::fromLocalFile(page_));
        }
    }
    openInBrowser_->setEnabled(!page_.isEmpty());
    // The note is hidden on each showing, so an earlier failure to open a browser is not shown
    // again.
    note_->hide();
    show();
    // raise and activateWindow bring an already open help window to the front instead of leaving
    // it behind the main window.
    raise();
    activateWindow();
}
