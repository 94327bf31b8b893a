// The ruler's arithmetic. Every "trunc" of a product by 4/3 or 0.75 is done in integers: C++ division
// truncates towards zero exactly as the ruler's rounding does, with no floating-point drift.
#include "ruler.h"

#include <utility>

namespace missiva {

namespace {

int points_to_pixels(int points) {
    return points * 4 / 3;
}
int pixels_to_points(int pixels) {
    return pixels * 3 / 4;
}

}  // namespace

int RulerScale::firstIndentLeft(int firstIndent) {
    return points_to_pixels(firstIndent) + 2;
}

int RulerScale::leftIndentLeft(int firstIndent, int leftIndent) {
    return points_to_pixels(firstIndent + leftIndent) + 2;
}

int RulerScale::rightIndentLeft(int rulerWidth, int rightIndent) {
    return rulerWidth - points_to_pixels(rightIndent + kGutter) - kGutter;
}

int RulerScale::tabLeft(int tab) {
    return points_to_pixels(tab) + kGutter;
}

int RulerScale::dragLeft(int mouseX, int halfWidth) {
    return (mouseX - halfWidth + kSnap / 2) / kSnap * kSnap;
}

int RulerScale::droppedFirstIndent(int left, int halfWidth) {
    return pixels_to_points(left + halfWidth - kGutter);
}

int RulerScale::droppedLeftIndent(int left, int halfWidth, int firstIndent) {
    return pixels_to_points(left + halfWidth - kGutter) - firstIndent;
}

int RulerScale::droppedRightIndent(int rulerWidth, int left, int halfWidth) {
    return pixels_to_points(rulerWidth - left + halfWidth - 2) - 12;
}

int RulerScale::droppedTab(int left, int halfWidth) {
    return pixels_to_points(left + halfWidth - 8);
}

RulerTabs RulerScale::sortTabs(const std::array<int, 5>& positions) {
    std::array<int, 5> work = positions;
    for (int k = 0; k < kTabCount; ++k)
        if (work[k] < 1) work[k] = kEmptyTab + k + 1;
    // A bubble sort keeps the order of the five values exactly as the ruler has always sorted them.
    for (int pass = 0; pass < kTabCount - 1; ++pass)
        for (int k = 0; k < kTabCount - 1 - pass; ++k)
            if (work[k] > work[k + 1]) std::swap(work[k], work[k + 1]);
    RulerTabs out;
    for (int k = 0; k < kTabCount; ++k) {
        if (work[k] >= kEmptyTab) {
            out.positions[k] = 0;
        } else {
            out.positions[k] = work[k];
            ++out.count;
        }
    }
    return out;
}

}  // namespace missiva
