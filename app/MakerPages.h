// The maker's web pages that the assist menu opens in the default browser.
#pragma once

namespace lumidex::app::makerPages {

inline constexpr const char* userGuide = "https://lumidex.example/guide";
inline constexpr const char* about = "https://lumidex.example/about";
inline constexpr const char* support = "https://lumidex.example/support";
inline constexpr const char* productHome = "https://lumidex.example/";

} // namespace lumidex::app::makerPages
