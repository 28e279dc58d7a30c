/*
 * Lists the installed family names for one language through fontconfig. It asks for every font's
 * lang, family and familylang values, keeps the fonts whose lang text contains lang, and takes the
 * family name at the position where familylang equals lang exactly.
 */
#include "service/font_query.h"

#include <QDebug>

#include <fontconfig/fontconfig.h>

namespace service {

namespace {

// FcPatternFormat returns a string that must be released with FcStrFree; a null result becomes an
// empty QString.
QString formatPattern(FcPattern* font, const char* format) {
  FcChar8* text = FcPatternFormat(font, reinterpret_cast<const FcChar8*>(format));
  if (!text) {
    return QString();
  }
  const QString result = QString::fromUtf8(reinterpret_cast<const char*>(text));
  FcStrFree(text);
  return result;
}

}  // namespace

QStringList QueryFontByLang(const QString& lang) {
  QStringList result;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_LANG, FC_FAMILY, FC_FAMILYLANG, nullptr);
  if (!pattern || !objects) {
    qCritical() << "[service]::QueryFontByLang() failed to create object set!";
    if (pattern) FcPatternDestroy(pattern);
    if (objects) FcObjectSetDestroy(objects);
    return result;
  }
  // An empty pattern matches every font, and the null config means the current one; the pattern
  // and the object set are no longer needed after the call.
  FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
  FcPatternDestroy(pattern);
  FcObjectSetDestroy(objects);
  if (!fonts) {
    qCritical() << "[service]::QueryFontByLang() failed to create font set!";
    return result;
  }
  for (int i = 0; i < fonts->nfont; ++i) {
    FcPattern* font = fonts->fonts[i];
    // This is a substring test, so "zh" passes against a lang text holding "zh-cn". The indexOf
    // below still demands an exact familylang entry.
    if (!formatPattern(font, "%{lang}").contains(lang)) {
      continue;
    }
    // The two lists run in parallel: the n-th family name is in the n-th language.
    const QStringList families = formatPattern(font, "%{family}").split(QLatin1Char(','));
    const QStringList languages = formatPattern(font, "%{familylang}").split(QLatin1Char(','));
    const int index = languages.indexOf(lang);
    // Guards against family and familylang lists of different lengths, and keeps only the first
    // occurrence of each name.
    if (index >= 0 && index < families.size() && !result.contains(families.at(index))) {
      result.append(families.at(index));
    }
  }
  FcFontSetDestroy(fonts);
  return result;
}

}  // namespace service
