// Orderings and the category breakdown shared by the insights and the reports.

#include <algorithm>
#include <array>
#include <string_view>

#include "database/dashboard.h"
#include "database/dashboard_internal.h"

namespace lumivane::dashboard_detail {

namespace {
// The order in which categories are counted, and so how ties come out.
constexpr std::array<std::string_view, 7> kCategoryOrder = {"Development", "Browsers",  "Communication", "Music",
                                                            "System",      "Utilities", "Other"};
} // namespace

std::vector<AppUsageSummary> longest_first(std::vector<AppUsageSummary> totals) {
    std::erase_if(totals, [](const AppUsageSummary& a) { return a.duration_seconds < MIN_MEANINGFUL_APP_SECONDS; });
    std::stable_sort(totals.begin(), totals.end(), [](const AppUsageSummary& a, const AppUsageSummary& b) {
        return a.duration_seconds > b.duration_seconds;
    });
    return totals;
}

std::vector<CategoryShare> category_breakdown(const std::vector<AppUsageSummary>& per_app, std::int64_t percent_of) {
    std::array<std::int64_t, kCategoryOrder.size()> seconds{};
    for (const AppUsageSummary& app : per_app) {
        const std::string category = get_app_category(app.app_name);
        const auto it = std::find(kCategoryOrder.begin(), kCategoryOrder.end(), category);
        seconds[static_cast<std::size_t>(it == kCategoryOrder.end() ? kCategoryOrder.size() - 1
                                                                    : it - kCategoryOrder.begin())] +=
            app.duration_seconds;
    }
    std::vector<CategoryShare> shares;
    for (std::size_t i = 0; i < kCategoryOrder.size(); ++i) {
        if (seconds[i] > 0) {
            // Integer arithmetic: the share is truncated, never lost to a float just under it.
            const std::int64_t percent = percent_of > 0 ? seconds[i] * 100 / percent_of : 0;
            shares.push_back(CategoryShare{std::string(kCategoryOrder[i]), seconds[i], percent});
        }
    }
    std::stable_sort(shares.begin(), shares.end(),
                     [](const CategoryShare& a, const CategoryShare& b) { return a.seconds > b.seconds; });
    return shares;
}

} // namespace lumivane::dashboard_detail
