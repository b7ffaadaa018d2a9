/*
 * Turns a result group into one JSON line. Each present member's path goes through JsonString and
 * its modification time through IsoTime. The group's confirmation kind is added to every file
 * object of the line.
 */
#include "search/group_json.h"

#include <chrono>
#include <cstdio>

#include "platform/codepage.h"

namespace search {

std::string JsonString(std::string_view bytes) {
    std::string json = "\"";
    char escape[8];
    for (std::size_t pos = 0; pos < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[pos]);
        char32_t codePoint = 0;
        const std::size_t length = platform::DecodeUtf8(bytes, pos, codePoint);
        if (length == 0) {
            std::snprintf(escape, sizeof escape, "\\udc%02x", byte);
            json += escape;
        } else if (byte == '"' || byte == '\\') {
            json += '\\';
            json += static_cast<char>(byte);
        } else if (byte < 0x20) {
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            json += escape;
        } else {
            json.append(bytes.substr(pos, length));
        }
        // Stepping one byte past an invalid byte lets decoding start again at the very next byte.
        pos += length == 0 ? 1 : length;
    }
    return json + "\"";
}

std::string IsoTime(const platform::FileTime& fileTime) {
    // The calendar of the C++ library, the same on every system and for every year.
    using namespace std::chrono;
    // floor<days> rounds toward the earlier day, so the clock part stays between 0 and 23 hours
    // for times before the epoch too. For example, Seconds = -1 gives the day before the epoch at
    // 23:59:59.
    const sys_seconds time{seconds(fileTime.Seconds)};
    const sys_days day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    char text[64];
    // %09d pads the nanoseconds to nine digits, so 5000 prints as 000005000.
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%09dZ", int(date.year()),
                  unsigned(date.month()), unsigned(date.day()), int(clock.hours().count()),
                  int(clock.minutes().count()), int(clock.seconds().count()),
                  static_cast<int>(fileTime.Nanoseconds));
    return text;
}

std::string GroupJsonLine(const ResultGroup& group) {
    // A group of the name modes (Confirmation::None) gets no "confirmed" key.
    const char* const confirmed =
        group.Confirmed == Confirmation::Bytes    ? ",\"confirmed\":\"bytes\""
        : group.Confirmed == Confirmation::Digest ? ",\"confirmed\":\"digest\""
                                                  : "";
    std::string line = "{\"files\":[";
    bool first = true;
    for (const ResultMember& member : group.Members) {
        // Free members are skipped, and `first` counts only printed members, so a skipped slot
        // leaves no stray comma.
        if (member.IsFree()) {
            continue;
        }
        line += first ? "" : ",";
        first = false;
        line += "{\"path\":" + JsonString(member.FullPath()) +
                ",\"size\":" + std::to_string(member.Stamp.Size) + ",\"mtime\":\"" +
                IsoTime(member.Stamp.Modified) + "\"" + confirmed + "}";
    }
    return line + "]}\n";
}

}  // namespace search
