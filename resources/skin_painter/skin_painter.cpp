// Paints the six built-in skins of the native windows: every picture the windows crop
// or stretch, the three colour descriptions and the page's "web/info", plus a .qrc file
// listing them under the "/webapp" prefix. Run at build time:
//   tg_skin_painter <output folder>
// Pictures are drawn from shapes only (no text), so no font or display is needed.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The colours the windows read from a skin's XML files, alpha first.
struct TextColors {
  // Each colour is "#AARRGGBB" text, pasted unchanged into the skin's XML. menu_text goes to the
  // MenuLabel in menu/element.xml.
  const char* menu_text;
  // The three item colours go to the PlayList element of mini/skin.xml: normal, hot and selected.
  const char* item_text;
  const char* item_hot_text;
  const char* item_selected_text;
  const char* slide_text;
  // info_title and info_artist become textcolor and textcolor1 of the wordbar_info label in
  // mini/skin.xml.
  const char* info_title;
  const char* info_artist;
  const char* no_lrc_title;
  const char* no_lrc_artist;
  // One shadowColor is shared by both the primary and the secondary TextOutline in lrc/skin.xml.
  const char* lrc_shadow;
};

// One built-in skin, turned by SkinWriter into pictures and text files. Its colours drive every
// picture, and its strings fill the XML and web/info.
struct Skin {
  // The folder name under webapp/style/skin, also written as "name" in web/info.
  const char* name;
  const char* display_name;
  // Written twice into web/info, as both "index" and "sortIndex".
  int index;
  QColor accent;   // button faces
  QColor panel;    // window backgrounds
  QColor panel2;   // second stop of background gradients
  QColor hover;    // hovered row / item
  bool colored_buttons;  // ships "btn/color_btns.png"
  TextColors text;
};

// Built on the first call and kept for the whole run. main walks the skins in this order, so
// skins.qrc lists them from index 0 to 5. Only "red" has colored_buttons set.
const std::vector<Skin>& skins() {
  static const std::vector<Skin> list = {
      {"default", "Night", 0, QColor(0x3f, 0xa9, 0xf5), QColor(0x26, 0x27, 0x2c), QColor(0x33, 0x34, 0x3a),
       QColor(0x44, 0x46, 0x4f), false,
       {"#FFD2D2D8", "#FFADAFB2", "#FFADAFB2", "#FFFFFFFF", "#FFFFFFFF", "#FFD2D2D8", "#FF828385", "#FFFFFFFF",
        "#4DFFFFFF", "#3F000000"}},
      {"red", "Red", 1, QColor(0xd8, 0x3b, 0x3b), QColor(0xf6, 0xf1, 0xf1), QColor(0xeb, 0xdc, 0xdc),
       QColor(0xf1, 0xc9, 0xc9), true,
       {"#FF000000", "#FF333333", "#FF333333", "#FF000000", "#FF000000", "#FF333333", "#FF888888", "#FF333333",
        "#99000000", "#3F000000"}},
      {"blue", "Blue", 2, QColor(0x2f, 0x7f, 0xd8), QColor(0x2a, 0x5f, 0xa8), QColor(0x1d, 0x47, 0x83),
       QColor(0x7d, 0xb1, 0xee), false,
       {"#FF000000", "#FF333333", "#FF333333", "#FF000000", "#FFFFFFFF", "#FF333333", "#99000000", "#FFFFFFFF",
        "#80000000", "#3F000000"}},
      {"golden", "Golden", 3, QColor(0xc9, 0x93, 0x1e), QColor(0x8c, 0x6a, 0x22), QColor(0x6b, 0x4f, 0x14),
       QColor(0xe8, 0xcf, 0x8a), false,
       {"#FF000000", "#FF333333", "#FF333333", "#FF000000", "#FFFFFFFF", "#FF333333", "#FF888888", "#FFFFFFFF",
        "#80000000", "#3F000000"}},
      {"green", "Green", 4, QColor(0x2f, 0xa0, 0x52), QColor(0x2b, 0x7a, 0x45), QColor(0x1c, 0x5c, 0x32),
       QColor(0x9a, 0xdc, 0xae), false,
       {"#FF000000", "#FF333333", "#FF333333", "#FF000000", "#FFFFFFFF", "#FF333333", "#99000000", "#FFFFFFFF",
        "#80000000", "#3F000000"}},
      {"pink", "Pink", 5, QColor(0xe2, 0x5c, 0x9c), QColor(0xb8, 0x48, 0x80), QColor(0x94, 0x33, 0x63),
       QColor(0xf4, 0xb6, 0xd3), false,
       {"#FF000000", "#FF333333", "#FF333333", "#FF000000", "#FFFFFFFF", "#FF333333", "#99000000", "#FFFFFFFF",
        "#80000000", "#3F000000"}},
  };
  return list;
}

// Every shape a button can show. Each sprite cell gets its own.
enum class Glyph {
  // Heart/HeartFull and Thumb/ThumbFull each share one outline, drawn stroked or filled. Lock and
  // Unlock differ only in where the shackle arc sits.
  Prev, Play, Pause, Next, List, Close, Restore, Info, Gear, Lock, Unlock, Back, Forward, Heart, HeartFull,
  Thumb, ThumbFull, Trash, Speaker, Note, Bars, Radio,
};

// Premultiplied ARGB, cleared to transparent. Anything left unpainted, such as the empty sprite
// cells, stays see-through in the saved PNG.
QImage canvas(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

QPolygonF poly(std::initializer_list<QPointF> points) { return QPolygonF(QVector<QPointF>(points)); }

// Draws glyph g into rect r in colour c; `strong` draws the hover face (a ring around it).
void drawGlyph(QPainter& p, Glyph g, const QRectF& r, const QColor& c, bool strong) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // Every coordinate is a fraction of r, so one glyph scales to any cell. m, the shorter side,
  // sizes circles and strokes so they also fit cells that are not square.
  const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
  const double m = qMin(w, h);
  const QPointF center = r.center();
  // The stroke is a tenth of the shorter side but at least 1.5. A 20-pixel cell gets 2.0; a
  // 10-pixel cell would get 1.0, so it gets 1.5.
  QPen pen(c, qMax(1.5, m / 10.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  // The hover ring is the glyph colour at alpha 110, filling a circle half a pixel inside the
  // cell. It is drawn first, so the glyph sits on top of it.
  if (strong) {
    QColor ring = c;
    ring.setAlpha(110);
    p.setPen(Qt::NoPen);
    p.setBrush(ring);
    p.drawEllipse(center, m / 2.0 - 0.5, m / 2.0 - 0.5);
  }
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // Fills one polygon with a solid brush and no outline, then restores the stroke pen and the
  // empty brush. Strokes drawn later in the same case are unaffected.
  auto fill = [&](const QPolygonF& shape) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(shape);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
  };
  switch (g) {
    case Glyph::Prev:
      fill(poly({{x + w * 0.8, y + h * 0.2}, {x + w * 0.8, y + h * 0.8}, {x + w * 0.3, y + h * 0.5}}));
      p.drawLine(QPointF(x + w * 0.25, y + h * 0.2), QPointF(x + w * 0.25, y + h * 0.8));
      break;
    case Glyph::Next:
      fill(poly({{x + w * 0.2, y + h * 0.2}, {x + w * 0.2, y + h * 0.8}, {x + w * 0.7, y + h * 0.5}}));
      p.drawLine(QPointF(x + w * 0.75, y + h * 0.2), QPointF(x + w * 0.75, y + h * 0.8));
      break;
    case Glyph::Play:
      // The circle's radius is 0.42 of the shorter side: about 15 pixels in the 36-pixel cells of
      // the collection sprite.
      p.drawEllipse(center, m * 0.42, m * 0.42);
      fill(poly({{x + w * 0.4, y + h * 0.3}, {x + w * 0.4, y + h * 0.7}, {x + w * 0.72, y + h * 0.5}}));
      break;
    case Glyph::Pause:
      p.drawEllipse(center, m * 0.42, m * 0.42);
      p.fillRect(QRectF(x + w * 0.36, y + h * 0.3, w * 0.1, h * 0.4), c);
      p.fillRect(QRectF(x + w * 0.54, y + h * 0.3, w * 0.1, h * 0.4), c);
      break;
    case Glyph::List:
      for (int i = 0; i < 3; ++i) {
        const double ly = y + h * (0.3 + 0.2 * i);
        p.drawLine(QPointF(x + w * 0.2, ly), QPointF(x + w * 0.8, ly));
      }
      break;
    case Glyph::Close:
      p.drawLine(QPointF(x + w * 0.2, y + h * 0.2), QPointF(x + w * 0.8, y + h * 0.8));
      p.drawLine(QPointF(x + w * 0.8, y + h * 0.2), QPointF(x + w * 0.2, y + h * 0.8));
      break;
    case Glyph::Restore:
      p.drawRect(QRectF(x + w * 0.2, y + h * 0.2, w * 0.6, h * 0.6));
      break;
    case Glyph::Info:
      p.drawEllipse(center, m * 0.4, m * 0.4);
      p.drawLine(QPointF(center.x(), y + h * 0.45), QPointF(center.x(), y + h * 0.72));
      // This brush stays set until p.restore() at the end, which is why the dot comes out filled.
      // Note and Radio rely on the same thing.
      p.setBrush(c);
      p.drawEllipse(QPointF(center.x(), y + h * 0.3), m * 0.04, m * 0.04);
      break;
    case Glyph::Gear:
      p.drawEllipse(center, m * 0.18, m * 0.18);
      // Draws eight spokes, 45 degrees apart, each from 0.25·m to 0.4·m out from the centre. Each
      // spoke is drawn in a translated and rotated frame that save/restore undo.
      for (int i = 0; i < 8; ++i) {
        p.save();
        p.translate(center);
        p.rotate(45 * i);
        p.drawLine(QPointF(0, m * 0.25), QPointF(0, m * 0.4));
        p.restore();
      }
      break;
    case Glyph::Lock:
    case Glyph::Unlock:
      p.fillRect(QRectF(x + w * 0.25, y + h * 0.48, w * 0.5, h * 0.35), c);
      if (g == Glyph::Lock) {
        // drawArc angles are in sixteenths of a degree, so 0 to 180·16 is the upper half of the
        // ellipse: the shackle. Unlock moves it right and up, clear of the body.
        p.drawArc(QRectF(x + w * 0.33, y + h * 0.18, w * 0.34, h * 0.5), 0, 180 * 16);
      } else {
        p.drawArc(QRectF(x + w * 0.45, y + h * 0.12, w * 0.34, h * 0.5), 0, 180 * 16);
      }
      break;
    case Glyph::Back:
      fill(poly({{x + w * 0.5, y + h * 0.25}, {x + w * 0.5, y + h * 0.75}, {x + w * 0.15, y + h * 0.5}}));
      fill(poly({{x + w * 0.85, y + h * 0.25}, {x + w * 0.85, y + h * 0.75}, {x + w * 0.5, y + h * 0.5}}));
      break;
    case Glyph::Forward:
      fill(poly({{x + w * 0.15, y + h * 0.25}, {x + w * 0.15, y + h * 0.75}, {x + w * 0.5, y + h * 0.5}}));
      fill(poly({{x + w * 0.5, y + h * 0.25}, {x + w * 0.5, y + h * 0.75}, {x + w * 0.85, y + h * 0.5}}));
      break;
    case Glyph::Heart:
    case Glyph::HeartFull: {
      QPainterPath heart;
      heart.moveTo(center.x(), y + h * 0.82);
      // Two cubic curves run from the bottom point up to the dip at 0.32 of the height and back
      // down. Their control points mirror each other around the centre.
      heart.cubicTo(x + w * 0.05, y + h * 0.5, x + w * 0.2, y + h * 0.1, center.x(), y + h * 0.32);
      heart.cubicTo(x + w * 0.8, y + h * 0.1, x + w * 0.95, y + h * 0.5, center.x(), y + h * 0.82);
      if (g == Glyph::HeartFull) {
        p.fillPath(heart, c);
      } else {
        p.drawPath(heart);
      }
      break;
    }
    case Glyph::Thumb:
    case Glyph::ThumbFull: {
      const QPolygonF thumb = poly({{x + w * 0.2, y + h * 0.45}, {x + w * 0.45, y + h * 0.45},
                                    {x + w * 0.55, y + h * 0.15}, {x + w * 0.65, y + h * 0.2},
                                    {x + w * 0.6, y + h * 0.45}, {x + w * 0.82, y + h * 0.45},
                                    {x + w * 0.75, y + h * 0.82}, {x + w * 0.2, y + h * 0.82}});
      if (g == Glyph::ThumbFull) {
        fill(thumb);
      } else {
        p.drawPolygon(thumb);
      }
      break;
    }
    case Glyph::Trash:
      p.drawRect(QRectF(x + w * 0.28, y + h * 0.32, w * 0.44, h * 0.52));
      p.drawLine(QPointF(x + w * 0.18, y + h * 0.25), QPointF(x + w * 0.82, y + h * 0.25));
      p.drawLine(QPointF(x + w * 0.42, y + h * 0.45), QPointF(x + w * 0.42, y + h * 0.72));
      p.drawLine(QPointF(x + w * 0.58, y + h * 0.45), QPointF(x + w * 0.58, y + h * 0.72));
      break;
    case Glyph::Speaker:
      fill(poly({{x + w * 0.15, y + h * 0.4}, {x + w * 0.32, y + h * 0.4}, {x + w * 0.55, y + h * 0.2},
                 {x + w * 0.55, y + h * 0.8}, {x + w * 0.32, y + h * 0.6}, {x + w * 0.15, y + h * 0.6}}));
      // A 120-degree arc, from -60 to +60 degrees, so it opens to the right of the speaker body.
      p.drawArc(QRectF(x + w * 0.45, y + h * 0.3, w * 0.3, h * 0.4), -60 * 16, 120 * 16);
      break;
    case Glyph::Note:
      p.setBrush(c);
      p.drawEllipse(QPointF(x + w * 0.38, y + h * 0.72), m * 0.13, m * 0.1);
      p.drawLine(QPointF(x + w * 0.5, y + h * 0.72), QPointF(x + w * 0.5, y + h * 0.2));
      p.drawLine(QPointF(x + w * 0.5, y + h * 0.2), QPointF(x + w * 0.75, y + h * 0.32));
      break;
    case Glyph::Bars:
      p.fillRect(QRectF(x + w * 0.25, y + h * 0.25, w * 0.15, h * 0.5), c);
      p.fillRect(QRectF(x + w * 0.6, y + h * 0.25, w * 0.15, h * 0.5), c);
      break;
    case Glyph::Radio:
      p.drawRect(QRectF(x + w * 0.15, y + h * 0.35, w * 0.7, h * 0.5));
      p.drawLine(QPointF(x + w * 0.3, y + h * 0.35), QPointF(x + w * 0.7, y + h * 0.12));
      p.setBrush(c);
      p.drawEllipse(QPointF(x + w * 0.62, y + h * 0.6), m * 0.1, m * 0.1);
      break;
  }
  p.restore();
}

// The factor is in percent, as QColor::lighter takes it. 135 gives a colour 35% brighter, the face
// used for hovered buttons.
QColor lighter(const QColor& c, int factor) { return c.lighter(factor); }

// Writes every file of one skin under <root>/webapp/style/skin/<name>/. It appends each written
// path, relative to that folder, to entries; main turns those into qrc lines. A writer is used
// once, through run().
class SkinWriter {
 public:
  SkinWriter(const QString& root, const Skin& skin, QStringList* entries)
      : root_(root), skin_(skin), entries_(entries) {}

  // && stops at the first group that fails. Files written before then stay on disk and in entries,
  // but main then exits with 1 and writes no skins.qrc.
  bool run() {
    return buttons() && lyrics() && menu() && mini() && texts();
  }

 private:
  // For red and "btn/like.png" this gives <root>/webapp/style/skin/red/btn/like.png.
  QString path(const QString& rel) const { return root_ + "/webapp/style/skin/" + skin_.name + "/" + rel; }

  // Creates any missing folders first. The entry is appended only after the PNG was written, so a
  // failed save leaves entries without it.
  bool save(const QImage& image, const QString& rel) {
    const QString file = path(rel);
    QDir().mkpath(QFileInfo(file).absolutePath());
    if (!image.save(file, "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
      return false;
    }
    entries_->append(rel);
    return true;
  }

  // Does the same as save for text: creates the folders, writes the text as UTF-8 and records the
  // path.
  bool saveText(const QString& text, const QString& rel) {
    const QString file = path(rel);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
      return false;
    }
    out.write(text.toUtf8());
    entries_->append(rel);
    return true;
  }

  // The mini player's sprite: every crop the coloured buttons, the window buttons, the
  // playlist toggle and the playlist's state icons take. Row 0, columns 0 to 19 stay
  // transparent: the "other rows" state icon is that strip.
  QImage collection(const QColor& c) const {
    // Layout: prev/next are 20-pixel cells at y 8, play/pause 36-pixel cells at y 0. Each hover
    // face sits 40 pixels below its normal face. The window buttons are 10-pixel cells at y 80, in
    // columns 20 apart. The list toggle is at y 95, the speaker at x 65 and the bars at (100,
    // 154).
    QImage image = canvas(140, 180);
    QPainter p(&image);
    // Hover faces use the colour 35% lighter, plus the ring drawGlyph adds.
    const QColor hover = lighter(c, 135);
    drawGlyph(p, Glyph::Prev, QRectF(0, 8, 20, 20), c, false);
    drawGlyph(p, Glyph::Prev, QRectF(0, 48, 20, 20), hover, true);
    drawGlyph(p, Glyph::Play, QRectF(24, 0, 36, 36), c, false);
    drawGlyph(p, Glyph::Play, QRectF(24, 40, 36, 36), hover, true);
    drawGlyph(p, Glyph::Pause, QRectF(64, 0, 36, 36), c, false);
    drawGlyph(p, Glyph::Pause, QRectF(64, 40, 36, 36), hover, true);
    drawGlyph(p, Glyph::Next, QRectF(104, 8, 20, 20), c, false);
    drawGlyph(p, Glyph::Next, QRectF(104, 48, 20, 20), hover, true);
    drawGlyph(p, Glyph::Close, QRectF(0, 80, 10, 10), c, false);
    drawGlyph(p, Glyph::Close, QRectF(20, 80, 10, 10), hover, true);
    drawGlyph(p, Glyph::Restore, QRectF(40, 80, 10, 10), c, false);
    drawGlyph(p, Glyph::Restore, QRectF(60, 80, 10, 10), hover, true);
    drawGlyph(p, Glyph::List, QRectF(10, 95, 22, 21), c, false);
    drawGlyph(p, Glyph::List, QRectF(40, 95, 22, 21), hover, true);
    drawGlyph(p, Glyph::Speaker, QRectF(65, 96, 20, 20), c, false);
    drawGlyph(p, Glyph::Bars, QRectF(100, 154, 20, 20), c, false);
    return image;
  }

  bool buttons() {
    const QColor c = skin_.accent;
    const QColor hover = lighter(c, 135);
    // Every skin gets the collection in its accent colour. Only skins with colored_buttons also
    // get the white copy.
    if (!save(collection(c), "btn/collection.png")) return false;
    if (skin_.colored_buttons) {
      // Recoloured at run time with the theme colour: only the alpha counts, so the
      // shapes are drawn in white.
      if (!save(collection(Qt::white), "btn/color_btns.png")) return false;
    }
    // like.png stacks four 20-pixel rows: outline, outline hovered, filled, filled hovered.
    QImage like = canvas(22, 80);
    {
      QPainter p(&like);
      drawGlyph(p, Glyph::Heart, QRectF(0, 0, 22, 20), c, false);
      drawGlyph(p, Glyph::Heart, QRectF(0, 20, 22, 20), hover, true);
      drawGlyph(p, Glyph::HeartFull, QRectF(0, 40, 22, 20), c, false);
      drawGlyph(p, Glyph::HeartFull, QRectF(0, 60, 22, 20), hover, true);
    }
    QImage praise = canvas(24, 24), praise_hvr = canvas(24, 24), praised = canvas(24, 24);
    QImage del = canvas(21, 22), del_hvr = canvas(21, 22), volume = canvas(22, 48);
    {
      // These painters end with this block, before any of their images is saved.
      QPainter p1(&praise), p2(&praise_hvr), p3(&praised), p4(&del), p5(&del_hvr), p6(&volume);
      drawGlyph(p1, Glyph::Thumb, QRectF(0, 0, 24, 24), c, false);
      drawGlyph(p2, Glyph::Thumb, QRectF(0, 0, 24, 24), hover, true);
      drawGlyph(p3, Glyph::ThumbFull, QRectF(0, 0, 24, 24), c, false);
      drawGlyph(p4, Glyph::Trash, QRectF(0, 0, 21, 22), c, false);
      drawGlyph(p5, Glyph::Trash, QRectF(0, 0, 21, 22), hover, true);
      // volume.png holds two 24-pixel rows in a 22-pixel-wide image: normal on top, hover below.
      drawGlyph(p6, Glyph::Speaker, QRectF(0, 0, 22, 24), c, false);
      drawGlyph(p6, Glyph::Speaker, QRectF(0, 24, 22, 24), hover, true);
    }
    return save(like, "btn/like.png") && save(praise, "btn/praise.png") && save(praise_hvr, "btn/praise_hvr.png") &&
           save(praised, "btn/praised.png") && save(del, "btn/delete.png") && save(del_hvr, "btn/delete_hvr.png") &&
           save(volume, "btn/volume.png");
  }

  bool lyrics() {
    // The toolbar sprite: one column of 20 pixels per button, normal row 0, hover row
    // 20, row 60 the disabled offset buttons.
    const Glyph columns[] = {Glyph::Info, Glyph::Prev,    Glyph::Play,  Glyph::Next,  Glyph::Gear,
                             Glyph::Lock, Glyph::Back,    Glyph::Forward, Glyph::Close, Glyph::Pause};
    const QColor face(0xf0, 0xf0, 0xf0);
    QImage button = canvas(200, 80);
    {
      QPainter p(&button);
      // Each column gets four faces. Row 0 is light grey, row 20 the accent with the hover ring,
      // row 40 the accent darkened by 30%, row 60 a translucent grey. Column 4, the gear, spans x
      // 80 to 99.
      for (int i = 0; i < 10; ++i) {
        drawGlyph(p, columns[i], QRectF(20 * i, 0, 20, 20), face, false);
        drawGlyph(p, columns[i], QRectF(20 * i, 20, 20, 20), skin_.accent, true);
        drawGlyph(p, columns[i], QRectF(20 * i, 40, 20, 20), skin_.accent.darker(130), false);
        drawGlyph(p, columns[i], QRectF(20 * i, 60, 20, 20), QColor(0x80, 0x80, 0x80, 0x90), false);
      }
    }
    // A 2-pixel-wide white line at alpha 0x70, with 2 pixels left clear at the top and at the
    // bottom.
    QImage separator = canvas(4, 20);
    {
      QPainter p(&separator);
      p.fillRect(QRectF(1, 2, 2, 16), QColor(0xff, 0xff, 0xff, 0x70));
    }
    // The panel colour at alpha 0x90 inside a 1.5-pixel accent border with radius 5. It is drawn
    // from 1 to 23, so the antialiased edge stays inside the 24-pixel image.
    QImage frame = canvas(24, 24);
    {
      QPainter p(&frame);
      p.setRenderHint(QPainter::Antialiasing);
      QColor back = skin_.panel;
      back.setAlpha(0x90);
      p.setBrush(back);
      p.setPen(QPen(skin_.accent, 1.5));
      p.drawRoundedRect(QRectF(1, 1, 22, 22), 5, 5);
    }
    QImage unlock_back = canvas(40, 36);
    {
      QPainter p(&unlock_back);
      p.setRenderHint(QPainter::Antialiasing);
      p.setBrush(skin_.panel);
      p.setPen(QPen(skin_.accent, 1.5));
      p.drawRoundedRect(QRectF(1, 1, 38, 34), 5, 5);
    }
    QImage unlock = canvas(21, 20), unlock_hvr = canvas(21, 20);
    {
      QPainter p1(&unlock), p2(&unlock_hvr);
      drawGlyph(p1, Glyph::Unlock, QRectF(0, 0, 21, 20), face, false);
      drawGlyph(p2, Glyph::Unlock, QRectF(0, 0, 21, 20), skin_.accent, true);
    }
    return save(button, "lrc/button.png") && save(separator, "lrc/seperator.png") && save(frame, "lrc/frame.png") &&
           save(unlock_back, "lrc/desk_btn_unlock.png") && save(unlock, "lrc/desk_icn_unlock.png") &&
           save(unlock_hvr, "lrc/desk_icn_unlock_hvr.png");
  }

  bool menu() {
    // item and hover are flat fills. The separator is a panel-coloured strip with a 1-pixel light
    // line, inset 4 pixels at each end. sub is a small right-pointing triangle.
    QImage item = canvas(40, 28), hover = canvas(40, 28), separator = canvas(40, 3), sub = canvas(8, 10);
    item.fill(skin_.panel);
    hover.fill(skin_.hover);
    {
      QPainter p(&separator);
      p.fillRect(QRect(0, 0, 40, 3), skin_.panel);
      p.fillRect(QRect(4, 1, 32, 1), skin_.panel2.lighter(140));
      QPainter q(&sub);
      // Both painters end with this block, before the images are saved.
      drawGlyph(q, Glyph::Next, QRectF(0, 0, 8, 10), skin_.accent, false);
    }
    return save(item, "menu/item.png") && save(hover, "menu/hover.png") && save(separator, "menu/separator.png") &&
           save(sub, "menu/sub_icon.png");
  }

  // A vertical linear gradient: top colour at y 0, bottom colour at y h, across the full width.
  QImage gradient(int w, int h, const QColor& top, const QColor& bottom) const {
    QImage image = canvas(w, h);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(image.rect(), g);
    return image;
  }

  bool mini() {
    const QColor c = skin_.accent;
    // The default cover: a lighter-to-base panel2 gradient with a note glyph inset 6 pixels on
    // each side.
    QImage album = gradient(42, 42, skin_.panel2.lighter(130), skin_.panel2);
    {
      QPainter p(&album);
      drawGlyph(p, Glyph::Note, QRectF(6, 6, 30, 30), c, false);
    }
    QImage highlight = canvas(42, 42);
    {
      QPainter p(&highlight);
      p.setPen(QPen(QColor(255, 255, 255, 0x50), 1));
      // With a 1-pixel pen and no antialiasing, a rectangle from 0 to 41 outlines the outermost
      // pixels of the 42-pixel image.
      p.drawRect(QRect(0, 0, 41, 41));
    }
    QImage panel = canvas(20, 20);
    {
      QPainter p(&panel);
      p.fillRect(panel.rect(), skin_.panel2.darker(140));
      // A darker border around the panel colour. The inner 15×14 rectangle at (2, 2) leaves 3
      // pixels on the right and 4 at the bottom.
      p.fillRect(QRect(2, 2, 15, 14), skin_.panel);
    }
    QImage main_highlight = canvas(20, 4);
    main_highlight.fill(QColor(255, 255, 255, 0x30));
    QImage main_separator = canvas(2, 30);
    main_separator.fill(skin_.panel2.lighter(150));

    QImage bk = canvas(30, 30);
    {
      QPainter p(&bk);
      p.fillRect(bk.rect(), skin_.panel2.darker(140));
      // The panel colour spans x 8 to 24 and y 0 to 24. That leaves a darker border of 8 pixels on
      // the left, 5 on the right and 5 at the bottom.
      p.fillRect(QRect(8, 0, 17, 25), skin_.panel);
    }
    QImage itmbk = canvas(20, 30);
    itmbk.fill(skin_.panel);
    // The playing row is an accent gradient, 20% lighter at the top.
    QImage playing = gradient(20, 30, c.lighter(120), c);
    QImage hover = canvas(20, 30);
    hover.fill(skin_.hover);
    QImage selected = canvas(20, 30);
    selected.fill(skin_.panel2.lighter(120));
    QImage scroll = canvas(8, 20);
    {
      QPainter p(&scroll);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(c);
      // A 6-pixel-wide bar centred in the 8-pixel image. Radius 3 makes both ends semicircles.
      p.drawRoundedRect(QRectF(1, 0, 6, 20), 3, 3);
    }
    QImage radio_hl = canvas(16, 16), radio_nl = canvas(16, 16);
    {
      QPainter p1(&radio_hl), p2(&radio_nl);
      // The highlighted radio icon uses the accent 40% lighter, with the hover ring.
      drawGlyph(p1, Glyph::Radio, QRectF(0, 0, 16, 16), c.lighter(140), true);
      drawGlyph(p2, Glyph::Radio, QRectF(0, 0, 16, 16), c, false);
    }
    // The two end caps use panel2 and the middle uses the panel colour.
    QImage left = canvas(12, 32), mid = canvas(20, 32), right = canvas(12, 32);
    left.fill(skin_.panel2);
    mid.fill(skin_.panel);
    right.fill(skin_.panel2);

    QImage background = canvas(124, 48), background_bottom = canvas(124, 48);
    {
      QPainter p1(&background), p2(&background_bottom);
      // Both painters get the same antialiasing, panel brush and 1-pixel accent pen before any
      // shape is drawn.
      for (QPainter* p : {&p1, &p2}) {
        p->setRenderHint(QPainter::Antialiasing);
        p->setBrush(skin_.panel);
        p->setPen(QPen(c, 1));
      }
      // Above the button the arrow points down; below it, up.
      p1.drawRoundedRect(QRectF(0.5, 0.5, 123, 39), 4, 4);
      // The body is 40 pixels high, which leaves 8 of the 48 for the arrow. Here the arrow spans y
      // 40 to 47; in background_bottom the body moves down 8 pixels and the arrow spans y 8 up to
      // 1.
      p1.drawPolygon(poly({{56, 40}, {68, 40}, {62, 47}}));
      p2.drawRoundedRect(QRectF(0.5, 8.5, 123, 39), 4, 4);
      p2.drawPolygon(poly({{56, 8}, {68, 8}, {62, 1}}));
    }
    QImage rail = canvas(120, 22);
    {
      QPainter p(&rail);
      // A 4-pixel accent line on rows 9 to 12, around the knob's centre row 11.
      p.fillRect(QRect(0, 9, 120, 4), c);
    }
    QImage knob = canvas(32, 22), knob_hover = canvas(32, 22);
    {
      QPainter p1(&knob), p2(&knob_hover);
      for (QPainter* p : {&p1, &p2}) p->setRenderHint(QPainter::Antialiasing);
      p1.setBrush(QColor(0xf0, 0xf0, 0xf0));
      p1.setPen(QPen(c, 1.5));
      // The normal knob has radius 7 with a 1.5-pixel border. The hover knob is larger, radius 8
      // with a 2-pixel border, and filled with the lighter accent.
      p1.drawEllipse(QPointF(16, 11), 7, 7);
      p2.setBrush(c.lighter(140));
      p2.setPen(QPen(c, 2));
      p2.drawEllipse(QPointF(16, 11), 8, 8);
    }
    // Saved in this order; the first failed save stops the rest. gradient.png is painted here, as
    // the call's argument.
    return save(album, "mini/album/default.png") && save(highlight, "mini/album/highlight.png") &&
           save(panel, "mini/main/panel.png") && save(gradient(20, 48, skin_.panel2, skin_.panel), "mini/main/gradient.png") &&
           save(main_highlight, "mini/main/highlight.png") && save(main_separator, "mini/main/separator.png") &&
           save(bk, "mini/list/bk.png") && save(itmbk, "mini/list/itmbk.png") && save(playing, "mini/list/playing.png") &&
           save(hover, "mini/list/hover.png") && save(selected, "mini/list/selected.png") &&
           save(scroll, "mini/list/scrlbar.png") && save(radio_hl, "mini/list/radio_hl.png") &&
           save(radio_nl, "mini/list/radio_nl.png") && save(left, "mini/bar/left.png") && save(mid, "mini/bar/mid.png") &&
           save(right, "mini/bar/right.png") && save(background, "mini/volume/background.png") &&
           save(background_bottom, "mini/volume/background_bottom.png") && save(rail, "mini/volume/rail.png") &&
           save(knob, "mini/volume/normal.png") && save(knob_hover, "mini/volume/hover.png");
  }

  bool texts() {
    const TextColors& t = skin_.text;
    const QString info =
        QString("{\"name\": \"%1\", \"info\": \"%2\", \"pic\": \"vireola://skin/%1/web/img/preview.png\", "
                "\"index\": %3, \"version\": \"1.0.0\", \"sortIndex\": %3}\n")
            .arg(skin_.name, skin_.display_name)
            .arg(skin_.index);
    const QString menu = QString(
                             "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Window>\n"
                             "  <MenuItem height=\"28\">\n    <MenuLabel name=\"label\" textcolor=\"%1\"/>\n"
                             "  </MenuItem>\n</Window>\n")
                             .arg(t.menu_text);
    // The cover frame names its default picture twice, as the skins always have.
    const QString mini =
        QString(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Window>\n"
            "  <ImageFrame name=\"cover\" default_image=\"mini/album/default.png\" default_image=\"mini/album/default.png\"/>\n"
            "  <PlayList itemtextcolor=\"%1\" itemhottextcolor=\"%2\" itemselectedtextcolor=\"%3\"/>\n"
            "  <SlideText textcolor=\"%4\"/>\n"
            "  <Label name=\"wordbar_info\" textcolor=\"%5\" textcolor1=\"%6\"/>\n"
            "  <Label name=\"no_lrc_title\" textcolor=\"%7\"/>\n"
            "  <Label name=\"no_lrc_artist\" textcolor=\"%8\"/>\n"
            "</Window>\n")
            .arg(t.item_text, t.item_hot_text, t.item_selected_text, t.slide_text, t.info_title, t.info_artist,
                 t.no_lrc_title, t.no_lrc_artist);
    // %1 appears twice, and one arg call fills both with lrc_shadow.
    const QString lrc = QString(
                            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Window>\n"
                            "  <TextOutline name=\"primary\" shadowColor=\"%1\"/>\n"
                            "  <TextOutline name=\"secondary\" shadowColor=\"%1\"/>\n</Window>\n")
                            .arg(t.lrc_shadow);
    // The preview picture that "pic" in web/info names: a 60×40 panel gradient with a Play glyph.
    QImage preview = gradient(60, 40, skin_.panel2, skin_.panel);
    {
      QPainter p(&preview);
      drawGlyph(p, Glyph::Play, QRectF(15, 5, 30, 30), skin_.accent, false);
    }
    // The preview is saved before web/info, so an info file is only written once its picture
    // exists.
    return save(preview, "web/img/preview.png") && saveText(info, "web/info") && saveText(menu, "menu/element.xml") && saveText(mini, "mini/skin.xml") &&
           saveText(lrc, "lrc/skin.xml");
  }

  QString root_;
  // A reference: the Skin must outlive the writer. main passes entries from skins(), which last
  // for the whole run.
  const Skin& skin_;
  // Owned by the caller; each relative path written is appended here.
  QStringList* entries_;
};

}  // namespace

// Exit codes: 2 for a wrong argument count, 1 when any file cannot be written, 0 on success.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  // The folder is decoded from the local 8-bit encoding and used as given, relative or absolute.
  const QString root = QString::fromLocal8Bit(argv[1]);
  QString qrc = "<RCC>\n  <qresource prefix=\"/webapp\">\n";
  for (const Skin& skin : skins()) {
    QStringList entries;
    // Skins are written one after another. A failure in any of them ends the run before skins.qrc
    // is written, and files already written stay on disk.
    if (!SkinWriter(root, skin, &entries).run()) {
      return 1;
    }
    for (const QString& rel : entries) {
      // The alias is the name under the /webapp prefix; the element text is the file on disk. For
      // red and btn/like.png: alias style/skin/red/btn/like.png, file
      // <root>/webapp/style/skin/red/btn/like.png, read as :/webapp/style/skin/red/btn/like.png.
      const QString alias = QString("style/skin/%1/%2").arg(skin.name, rel);
      qrc += QString("    <file alias=\"%1\">%2/webapp/%1</file>\n").arg(alias, root);
    }
  }
  qrc += "  </qresource>\n</RCC>\n";
  // skins.qrc goes into the output folder next to webapp. It is written only after every skin has
  // succeeded.
  QFile out(root + "/skins.qrc");
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(out.fileName()));
    return 1;
  }
  out.write(qrc.toUtf8());
  return 0;
}
