// The messages that the pages and the scan worker post to the main window, and what their
// wParam says. Every message of a scan carries the scan's number as lParam, so that a message
// of a scan that has since been replaced by another is passed over.
#pragma once

namespace lumidex::app::mainMessages {

inline constexpr int previewReady = 1027;        // wParam: the number of the preview to show
inline constexpr int startScan = 1031;           // wParam: 0 device, 1 backup
inline constexpr int refreshCounts = 1032;       // the tree's counts
inline constexpr int selectFirstCategory = 1033; // the first category with items, when none is selected
inline constexpr int scanEnded = 1034;
inline constexpr int scanState = 1035; // wParam: one of the three below

inline constexpr long long showScanPage = 0;
inline constexpr long long wrongPassword = 1;
inline constexpr long long prepareFailed = 3;

} // namespace lumidex::app::mainMessages
