#pragma once
// A trend view that notes what the trend chart asked of its window.
#include "monitor/logic/trend_chart.h"

namespace zu::test {

class FakeTrendView : public TrendView {
  public:
    void showTrendView() override { ++trendShown; }
    void showSettingView(bool box) override {
        ++settingShown;
        securityBox = box;
    }
    void enableTimer1(bool on) override { timer = on; }
    bool accessCodeEntered() const override { return accessCode; }
    int trendShown = 0, settingShown = 0;
    bool securityBox = false, timer = true, accessCode = false;
};

} // namespace zu::test
