/*
 * Converts between program text and the byte strings the codecs and the unit use, and builds the
 * unit context's refusal messages from a caption and the refused text, looked up by row or given
 * directly.
 */
#include "params/GroupToolkit.h"

#include "params/UnitContext.h"


namespace groupkit {

std::string deviceText(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

QString fromDeviceText(std::string_view bytes) {
    // A NUL ends the text, as it ends the C strings the codecs hand out.
    const std::size_t end = std::min(bytes.find('\0'), bytes.size());
    // Without a NUL, find returns npos and the min keeps the whole view, so "12" and "12\0x" both
    // give "12".
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(end));
}

std::string onePerCharacter(const QString& text) {
    return text.toLatin1().toStdString();
}

QString fromOnePerCharacter(std::string_view bytes) {
    // Takes every byte, NULs included, unlike fromDeviceText.
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace groupkit

// ------------------------------------------------------------------ refusals

void IUnitContext::refuseValueOf(const QString& caption, const QString& text) {
    reportRefusal(programText("txtFieldRefused", "%1: \"%2\" does not fit the field; nothing was written.")
                      .arg(caption, text));
}

void IUnitContext::refuseNumberOf(const QString& caption, const QString& text) {
    reportRefusal(programText("txtNotANumber", "%1: \"%2\" is not a number; nothing was written.")
                      .arg(caption, text));
}

void IUnitContext::refuseRowValue(std::size_t row, const std::string& text) {
    // A row's text is held as model bytes, so it is decoded before it enters the message.
    refuseValueOf(rowCaption(row), groupkit::fromDeviceText(text));
}

void IUnitContext::refuseRowNumber(std::size_t row, const std::string& text) {
    refuseNumberOf(rowCaption(row), groupkit::fromDeviceText(text));
}
