/*
 * Converts between GBK bytes and QString by way of UTF-8, with a shortcut for plain ASCII, and
 * tests or filters text for what GBK can hold.
 */
#include "runtime/ui/qt_text.h"

#include "runtime/gbk_text.h"

namespace cdk {

// Bytes below 0x80 mean the same in GBK, Latin-1 and Unicode, so such text skips the table
// conversion. One higher byte sends the whole text through it.
QString qt_from_gbk(std::string_view gbk) {
  bool ascii = true;
  for (char c : gbk)
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  if (ascii) return QString::fromLatin1(gbk.data(), static_cast<qsizetype>(gbk.size()));
  return QString::fromStdString(utf8_from_gbk(gbk));
}

std::string gbk_from_qt(const QString& text) {
  bool ascii = true;
  for (QChar c : text)
    if (c.unicode() >= 0x80) {
      ascii = false;
      break;
    }
  if (ascii) return text.toStdString();
  return gbk_from_utf8(text.toStdString());
}

// The first non-ASCII character triggers a single trial conversion of the whole text, and its
// dropped flag is the answer.
bool qt_text_is_gbk(const QString& text) {
  for (QChar c : text)
    if (c.unicode() >= 0x80) {
      bool dropped = false;
      gbk_from_utf8(text.toStdString(), &dropped);
      return !dropped;
    }
  return true;
}

QString qt_keep_gbk(const QString& text) {
  if (qt_text_is_gbk(text)) return text;
  // Round-tripping each stretch between replacement characters drops exactly
  // the characters GBK lacks, in one conversion per stretch.
  QString kept;
  kept.reserve(text.size());
  qsizetype start = 0;
  for (;;) {
    qsizetype mark = text.indexOf(QChar(QChar::ReplacementCharacter), start);
    // With no further mark, a length of -1 takes the rest. For "a", U+FFFD, "b😀" the stretches are
    // "a" and "b😀", and the result is "a", U+FFFD, "b".
    QString stretch = text.mid(start, mark < 0 ? -1 : mark - start);
    kept += qt_text_is_gbk(stretch) ? stretch : qt_from_gbk(gbk_from_qt(stretch));
    if (mark < 0) break;
    kept += QChar(QChar::ReplacementCharacter);
    start = mark + 1;
  }
  return kept;
}

}  // namespace cdk
