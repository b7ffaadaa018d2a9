/*
 * Writes result groups to a file as CSV or as JSON lines. FormatGroupExport walks the groups in
 * the order given and skips those without a present member. For each remaining group it appends
 * either the line that search::GroupJsonLine makes, or one CSV line per present member built from
 * CsvField and SpreadsheetDate. SaveGroupExport writes that text in one atomic write, and
 * ExportFormatFor lets the file name's extension override the chosen format.
 */
#include "func/group_export.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "platform/codepage.h"
#include "platform/file_stamp.h"
#include "platform/file_system.h"
#include "search/group_json.h"

namespace func {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// `text` as one quoted CSV field of valid UTF-8.
std::string CsvField(std::string_view text) {
    std::string field = "\"";
    // Walks by code point so that a multi-byte character is copied whole. A DecodeUtf8 result of 0
    // marks a byte that starts no valid sequence; that byte becomes one kReplacement and is
    // stepped over alone, so the loop always advances.
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t codePoint = 0;
        const std::size_t length = platform::DecodeUtf8(text, pos, codePoint);
        if (length == 0) {
            field += kReplacement;
            ++pos;
            continue;
        }
        // A quote inside the field is doubled, so a"b becomes "a""b".
        if (text[pos] == '"') {
            field += '"';
        }
        field.append(text.substr(pos, length));
        pos += length;
    }
    return field + '"';
}

// The local time in the form that spreadsheets read as a date: 2020-01-01 10:00:00.
std::string SpreadsheetDate(const platform::FileTime& time) {
    const platform::LocalDateTime local = platform::LocalTimeOf(time);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.Year, local.Month,
                  local.Day, local.Hour, local.Minute, local.Second);
    return text;
}

bool HasPresentMember(const search::ResultGroup& group) {
    return std::any_of(group.Members.begin(), group.Members.end(),
                       [](const search::ResultMember& member) { return !member.IsFree(); });
}

}  // namespace

ExportFormat ExportFormatFor(const std::string& path, ExportFormat chosen) {
    // Path separators are searched for as well, so that a dot in a folder name is not taken for
    // the extension: for dir.v2/list the last hit is '/', and `chosen` stands.
    const std::size_t dot = path.find_last_of("./\\");
    if (dot == std::string::npos || path[dot] != '.') {
        return chosen;
    }
    std::string extension = path.substr(dot + 1);
    // Only ASCII letters are lowered, which is enough for the extensions compared below;
    // report.CSV gives csv.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    if (extension == "csv") {
        return ExportFormat::Csv;
    }
    if (extension == "jsonl" || extension == "ndjson" || extension == "json") {
        return ExportFormat::JsonLines;
    }
    return chosen;
}

std::string FormatGroupExport(const std::vector<const search::ResultGroup*>& groups,
                              ExportFormat format) {
    std::string text;
    if (format == ExportFormat::Csv) {
        text = std::string(kByteOrderMark) + "グループ,パス,サイズ,日付\r\n";
    }
    // Counted only for groups that are written, so the CSV group numbers run 1, 2, 3 without gaps
    // when a group is skipped.
    int number = 0;
    for (const search::ResultGroup* group : groups) {
        if (!HasPresentMember(*group)) {
            continue;
        }
        ++number;
        if (format == ExportFormat::JsonLines) {
            text += search::GroupJsonLine(*group);
            continue;
        }
        for (const search::ResultMember& member : group->Members) {
            if (member.IsFree()) {
                continue;
            }
            text += std::to_string(number) + ',' + CsvField(member.FullPath()) + ',' +
                    std::to_string(member.Stamp.Size) + ',' +
                    CsvField(SpreadsheetDate(member.Stamp.Modified)) + "\r\n";
        }
    }
    return text;
}

std::error_code SaveGroupExport(const std::string& path,
                                const std::vector<const search::ResultGroup*>& groups,
                                ExportFormat format) {
    return platform::WriteFileAtomically(path, FormatGroupExport(groups, format));
}

}  // namespace func
