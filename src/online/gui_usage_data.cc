/*
 * Start and click both redraw the mark from the stored preference, so it shows what was saved.
 */
#include "online/gui_usage_data.h"

#include "online/ganalytics.h"

namespace rl {

void GUIUsageData::Start() {
  ShowMark();
}

void GUIUsageData::ClickUsageData() {
  Ganalytics::SetUsageDataAllowed(!Ganalytics::UsageDataAllowed());
  ShowMark();
}

void GUIUsageData::ShowMark() {
  if (GameObject* mark = on_border.get()) mark->SetActive(Ganalytics::UsageDataAllowed());
}

}  // namespace rl
