#pragma once
// The open and save dialog components of the window: small objects holding
// what the dialog shows (title, filter, default extension, file name,
// options). The dialog itself runs behind IFileDialogRunner so tests can
// replace it.

#include <QObject>
#include <QString>

class QWidget;

class TFileDialogSpec : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QString filter READ filter WRITE setFilter)
    Q_PROPERTY(QString defaultExt READ defaultExt WRITE setDefaultExt)
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName)
    Q_PROPERTY(int options READ options WRITE setOptions)
public:
    // Options (combinable).
    enum Option {
        OverwritePrompt = 0x1, // ask before replacing an existing file (save)
        HideReadOnly = 0x2,    // no read-only check box
        EnableSizing = 0x4,    // resizable
        FileMustExist = 0x8,   // open: only an existing file
        PathMustExist = 0x10,  // open: only a path that exists
    };
    explicit TFileDialogSpec(QObject* parent = nullptr) : QObject(parent) {}

    QString title() const { return title_; }
    void setTitle(const QString& t) { title_ = t; }
    QString filter() const { return filter_; }
    void setFilter(const QString& f) { filter_ = f; }
    QString defaultExt() const { return defaultExt_; }
    void setDefaultExt(const QString& e) { defaultExt_ = e; }
    QString fileName() const { return fileName_; }
    void setFileName(const QString& f) { fileName_ = f; }
    int options() const { return options_; }
    void setOptions(int o) { options_ = o; }
    // The folder the dialog opens in when the file name has none (empty: the
    // current folder).
    QString directory() const { return directory_; }
    void setDirectory(const QString& d) { directory_ = d; }

    // The technician chose `path` in the dialog: it becomes the file name,
    // its folder the dialog's folder for the next time, and chosen() tells
    // whoever keeps the folders and the recent files.
    void choose(const QString& path);

    // The filter in the dialog's form: "xml|*.xml" (description|pattern pairs)
    // becomes "xml (*.xml)".
    QString qtFilter() const;
    // The chosen name with the default extension appended when it has none.
    QString withDefaultExt(const QString& chosen) const;

signals:
    void chosen(const QString& path);

private:
    QString title_, filter_, defaultExt_, fileName_, directory_;
    int options_ = 0;
};

class IFileDialogRunner {
public:
    virtual ~IFileDialogRunner() = default;
    // Shows the dialog for dialog; on OK stores the chosen path in dialog.fileName
    // and returns true. save selects a save dialog, else an open dialog.
    virtual bool execute(TFileDialogSpec& dialog, bool save, QWidget* parent) = 0;
};

// The real dialogs (QFileDialog).
class TQtFileDialogRunner : public IFileDialogRunner {
public:
    bool execute(TFileDialogSpec& dialog, bool save, QWidget* parent) override;
};
