/*
 * Asks the reset and unwritten-changes questions as modal message boxes built from the caller's
 * texts. Cancel is both the default and the Escape button, so Enter or Escape alone never
 * confirms.
 */
#include "app/SafetyQuestions.h"

#include <QMessageBox>
#include <QPushButton>

bool askResetInDialog(QWidget* parent, const TResetQuestion& question) {
    QMessageBox box(QMessageBox::Warning, question.title, question.text, QMessageBox::NoButton, parent);
    QPushButton* reset = box.addButton(question.confirm, QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(question.cancel, QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    // Compares button pointers; Escape clicks cancel, so every outcome other than the reset button
    // returns false.
    return box.clickedButton() == reset;
}

TUnwrittenChoice askUnwrittenInDialog(QWidget* parent, const TUnwrittenQuestion& question) {
    QMessageBox box(QMessageBox::Question, question.title, question.text, QMessageBox::NoButton, parent);
    QPushButton* writeAll = box.addButton(question.writeAll, QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(question.discard, QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(question.cancel, QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == writeAll)
        return TUnwrittenChoice::WriteAll;
    if (box.clickedButton() == discard)
        return TUnwrittenChoice::Discard;
    // Escape, the cancel button and any unmatched close all end here.
    return TUnwrittenChoice::Cancel;
}
