#include "Views/Decorations/kl_text_styles.h"

#include "Views/Decorations/kl_colors.h"

#include <algorithm>

namespace kl {

QFont KLTextStyleSpec::font() const {
    QFont f(QString::fromLatin1(kTextFamily));
    f.setPixelSize(size);
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

namespace {
const QColor kWhite = QColor(Qt::white);
const QColor kPaleBlue = QColor::fromRgba(0xFFDBF6FF);
} // namespace

const KLTextStyleSpec KLTextStyles::timeline{16, 400, kWhite};
const KLTextStyleSpec KLTextStyles::whiteButton{16, 400, kWhite};
const KLTextStyleSpec KLTextStyles::listSubtitle{16, 400, kWhite};
const KLTextStyleSpec KLTextStyles::subHeader{16, 400, kWhite};
const KLTextStyleSpec KLTextStyles::listTitle{16, 700, kWhite};
const KLTextStyleSpec KLTextStyles::header{20, 700, kWhite};
const KLTextStyleSpec KLTextStyles::boldWhite{24, 200, kWhite};
const KLTextStyleSpec KLTextStyles::timelineBold{20, 700, kPaleBlue};
const KLTextStyleSpec KLTextStyles::timelineLight{12, 200, kPaleBlue};
const KLTextStyleSpec KLTextStyles::generalText{16, 700, QColor::fromRgba(0xFF9E9E9E)};
const KLTextStyleSpec KLTextStyles::generalCyanText{16, 700, QColor::fromRgba(0xFF2196F3)};
const KLTextStyleSpec KLTextStyles::genericButton{14, 400, std::nullopt};
const KLTextStyleSpec KLTextStyles::genericTitle{21, 400, std::nullopt};
const KLTextStyleSpec KLTextStyles::formLabel{16, 400, QColor::fromRgba(0xFF2B3136)};
const KLTextStyleSpec KLTextStyles::formHint{12, 400, QColor::fromRgba(0xFF192732)};
const KLTextStyleSpec KLTextStyles::formSuffix{12, 400, QColor::fromRgba(0xFF2B3136)};
const KLTextStyleSpec KLTextStyles::formHelper{12, 400, QColor::fromRgba(0xFF2B3136)};
const KLTextStyleSpec KLTextStyles::textFormText{16, 400, QColor::fromRgba(0xFF192732)};
const KLTextStyleSpec KLTextStyles::darkText{16, 400, QColor::fromRgba(0xFF192732)};

double KLTextStyles::appBarTitleScale(double naturalWidth, double availableWidth) {
    if (naturalWidth <= 0 || availableWidth <= 0) return 1.0;
    const double s = 14.0 / header.size;
    // Laid out within available / s (cut with an ellipsis beyond), then scaled down to fit.
    const double laidOut = std::min(naturalWidth, availableWidth / s);
    return std::min(1.0, availableWidth / laidOut);
}

} // namespace kl
