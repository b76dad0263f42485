// libFuzzer target: any bytes given to the language-file reader as the
// contents of languages.xml. It must never crash, hang or leak, and:
//  - the result code is one of the reader's codes and has a text;
//  - a file with an error code keeps no language block;
//  - every language code of the file finds a block, and every key of a
//    block finds its entry; the fixed texts fill without fault;
//  - text pieces are trimmed and never blank.
#include "app/LanguageFile.h"
#include "app/TextTable.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

void checkPieces(const QStringList& pieces) {
    for (const QString& piece : pieces)
        check(!piece.isEmpty() && !isBlank(piece.front()) && !isBlank(piece.back()));
}

bool knownCode(int code) {
    return (code >= XmlResult::NoError && code <= XmlResult::Base64BufferTooSmall) || code == XmlResult::Other;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LanguageFile file;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const int code = file.loadData(bytes);
    check(code == file.resultCode() && knownCode(code));
    check(code == XmlResult::Other || xmlResultText(code) != QStringLiteral("Unknown"));
    const QStringList codes = file.languageCodes();
    if (!xmlResultUsable(code)) {
        check(codes.isEmpty());
        return 0;
    }
    for (const QString& language : codes) {
        const LanguageBlock block = file.block(language);
        for (const QString& key : block.keys()) {
            const LanguageEntry* entry = block.find(key);
            check(entry != nullptr);
            checkPieces(entry->pieces);
            checkPieces(entry->hintPieces);
            check(entry->hasHint || entry->hintPieces.isEmpty());
            bool ascii = true;
            for (QChar c : key)
                ascii = ascii && c.unicode() < 0x80;
            if (ascii) // case folding of other letters is not one-to-one
                check(block.find(key.toUpper()) == entry);
        }
        TextTable texts;
        fillTextTable(block, texts);
    }
    return 0;
}
