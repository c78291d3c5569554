#pragma once
// The one crossing between the tool's GBK texts and Qt's Unicode.
#include <QString>

#include <string>
#include <string_view>

namespace cdk {

QString qt_from_gbk(std::string_view gbk);
// Characters GBK cannot represent are dropped.
std::string gbk_from_qt(const QString& text);
// True when every character of the text can be written in GBK.
bool qt_text_is_gbk(const QString& text);
// The text with every character GBK cannot represent removed (U+FFFD, which
// stands for bytes the program could not decode, is kept).
QString qt_keep_gbk(const QString& text);

// A UTF-8 literal of the sources as Qt text.
inline QString qt_utf8(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

}  // namespace cdk
