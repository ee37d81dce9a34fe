/*
 * Holds the tables of record detail boxes and combos, each built once on first use. It also holds
 * the twip arithmetic that places a caption beside its box and a shadow behind it.
 */
#include "detail_field_layout.h"

#include "look/twips.h"

namespace details {

const std::vector<BoxSpec>& boxes() {
    // The ID entry has an empty rectangle and no caption, State and Zip have no caption of their
    // own, and maxLength 0 marks the three multi-line boxes.
    static const std::vector<BoxSpec> specs = {
        {14, "Category", 11, {7790, 1530, 3460, 300}, 150, false},
        {13, "Location", 14, {7790, 1920, 3460, 300}, 150, false},
        {0, "Phone", 0, {7790, 2310, 3460, 300}, 150, false},
        {7, "Email", 4, {7790, 2700, 3460, 300}, 150, false},
        {9, "Address", 6, {7790, 3090, 3460, 720}, 0, true},
        {1, "City", 5, {7790, 3900, 1900, 300}, 50, false},
        {2, "State", -1, {9760, 3900, 465, 300}, 50, false},
        {3, "Zip", -1, {10300, 3900, 940, 300}, 50, false},
        {8, "IDUs", 10, {7790, 4290, 3460, 300}, 150, false},
        {10, "Company", 8, {7790, 4680, 3460, 720}, 0, true},
        {5, "Height", 1, {7790, 6360, 1240, 300}, 50, false},
        {4, "Weight", 7, {10040, 6360, 1240, 300}, 50, false},
        {6, "DOB", 3, {7790, 6750, 1900, 300}, 50, false},
        {12, "Education", 12, {7790, 7140, 3460, 300}, 150, false},
        {16, "Date", 15, {1670, 6150, 1275, 300}, 50, false},
        {11, "Description", 13, {1670, 6540, 4300, 300}, 255, false},
        {15, "Notes", 16, {1670, 6930, 4300, 660}, 0, true},
        {20, "WorkPhone", 18, {1670, 7670, 4300, 330}, 150, false},
        {17, "ID", -1, {}, 150, false},
    };
    return specs;
}

const std::vector<ComboSpec>& combos() {
    static const std::vector<ComboSpec> specs = {
        {"ComboGender", "Gender", 2, {7790, 5940, 1250, 315}, {"Male", "Female"}},
        {"ComboMartStaus", "MaritalSt", 9, {10040, 5940, 1250, 315},
         {"Single", "Married", "Separated", "Divorced", "Widowed"}},
    };
    return specs;
}

QRect captionRectTwips(int captionIndex, const QRect& boxTwips) {
    const int top = boxTwips.top() + 20;
    const int height = captionIndex == 8 ? 330 : 270; // "Company" stands beside a two-line box
    // Boxes in the left column get the caption at 525. For example, the Date box at {1670, 6150}
    // with caption 15 gives {525, 6170, 1060, 270}.
    if (boxTwips.left() < 6660)
        return {525, top, 1060, height};
    // The Weight box at {10040, 6360} gives {9150, 6380, 795, 270}, while other right-column boxes
    // take the caption place at 6680.
    if (captionIndex == 9 || captionIndex == 7) // "Marital" and "Weight" share a row with another box
        return {9150, top, 795, height};
    return {6680, top, 990, height};
}

QRect shadowRect(const QRect& boxPixels) {
    // The size is converted to twips, widened by 20 and 30, and converted back, so the shadow's
    // extra width follows the screen's scale while its top-left stays on the box.
    return {boxPixels.topLeft(), QSize(px(twips(boxPixels.width()) + 20), px(twips(boxPixels.height()) + 30))};
}

} // namespace details
