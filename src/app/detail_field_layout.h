#pragma once
// Where each record detail box and its caption stand, which field it shows and how much it takes.
#include <QRect>
#include <QString>
#include <QStringList>
#include <vector>

namespace details {

struct BoxSpec {
    int index;           // TextField index
    const char* field;   // Pictures column
    int captionIndex;    // TextLabelField index, -1 for none; the caption is the field's words
    QRect rectTwips;     // empty for the hidden ID box
    int maxLength;       // 0: unlimited (multi-line boxes)
    bool multiLine;
};

struct ComboSpec {
    const char* name;
    const char* field;
    int captionIndex;
    QRect rectTwips;
    QStringList items;
};

const std::vector<BoxSpec>& boxes();
const std::vector<ComboSpec>& combos();
// The caption of a box: 20 twips lower, in its column's caption place.
QRect captionRectTwips(int captionIndex, const QRect& boxTwips);

constexpr int kDateIndex = 16;
constexpr int kCategoryIndex = 14;
constexpr int kLinkIndex = 20;
constexpr int kIdIndex = 17;
constexpr int kCategoryCaption = 11;
constexpr int kLinkCaption = 18;
constexpr int kViewFileCaption = 17;
constexpr int kDateCaption = 15;
constexpr int kMaxIndex = 20;

// The black edge behind a box: 20 twips wider, 30 twips taller.
QRect shadowRect(const QRect& boxPixels);

} // namespace details
