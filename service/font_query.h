#pragma once

#include <QString>
#include <QStringList>

namespace service {

// The family names, in fontconfig's order and without repeats, of the installed fonts
// that support lang and carry a family name tagged with exactly that language (the
// name in lang is returned). Empty, with a critical message, when fontconfig fails.
QStringList QueryFontByLang(const QString& lang);

}  // namespace service
