#include "app/notice.hpp"

#include <array>

#include "app/texts.hpp"

namespace velmorin::app {

std::string groupedNumber(int64_t n) {
  const std::string digits = std::to_string(n < 0 ? 0 : n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

std::string sizeText(int64_t bytes) {
  static constexpr std::array<std::string_view, 5> kUnits = {"B", "KB", "MB", "GB", "TB"};
  if (bytes < 1024) return std::to_string(bytes < 0 ? 0 : bytes) + " B";
  double value = static_cast<double>(bytes);
  size_t unit = 0;
  while (value >= 1024 && unit + 1 < kUnits.size()) {
    value /= 1024;
    ++unit;
  }
  const auto tenths = static_cast<int64_t>(value * 10 + 0.5);
  std::string out = std::to_string(tenths / 10);
  out += '.';
  out += std::to_string(tenths % 10);
  out += ' ';
  out += kUnits[unit];
  return out;
}

std::string durationText(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  const int64_t h = seconds / 3600;
  const int64_t m = seconds / 60 % 60;
  const int64_t s = seconds % 60;
  std::string out;
  if (h > 0) {
    out += std::to_string(h);
    out += texts::HoursUnit;
  }
  if (h > 0 || m > 0) {
    out += std::to_string(m);
    out += texts::MinutesUnit;
  }
  out += std::to_string(s);
  out += texts::SecondsUnit;
  return out;
}

std::string runEndText(const model::RunRecord& run) {
  std::string text(texts::NoticeTaskBefore);
  text += run.Name;
  if (run.Outcome == model::RunOutcome::Failed) {
    text += texts::NoticeFailed;
    return text;
  }
  text += texts::NoticeDoneCounts;
  text += groupedNumber(run.Copied);
  text += texts::NoticeFiles;
  if (run.Skipped > 0) {
    text += texts::NoticeSeparator;
    text += groupedNumber(run.Skipped);
    text += texts::NoticeSkipped;
  }
  if (run.Failed > 0) {
    text += texts::NoticeSeparator;
    text += groupedNumber(run.Failed);
    text += texts::NoticeFailures;
  }
  text += texts::NoticeSeparator;
  text += sizeText(run.Bytes);
  text += texts::NoticeSeparator;
  text += texts::NoticeTook;
  text += durationText((run.End.unixNanos() - run.Start.unixNanos()) / 1'000'000'000);
  return text;
}

void noticeRunEnd(shell::ShellHost& host, const settings::Store& settings,
                  const model::RunRecord& run) {
  if (run.Outcome != model::RunOutcome::Done && run.Outcome != model::RunOutcome::Failed) return;
  if (!settings.Get().NotifyOnFinish) return;
  host.Notify(texts::NoticeTitle, runEndText(run));
}

}  // namespace velmorin::app
