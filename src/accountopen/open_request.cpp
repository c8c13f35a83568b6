#include "accountopen/open_request.h"

#include <cstdio>
#include <fstream>

#include "common/gbk.h"
#include "common/new_function.h"

void FillPlaceholders(Applicant& a, std::string_view noEmail) {
    if (a[Applicant::Email].empty()) a[Applicant::Email] = noEmail;
    // With both phones empty neither test fires and both stay empty; otherwise the given one stays
    // and the other gets its placeholder.
    if (a[Applicant::Phone].empty() && !a[Applicant::Cellphone].empty())
        a[Applicant::Phone] = kNoHomePhone;
    if (a[Applicant::Cellphone].empty() && !a[Applicant::Phone].empty())
        a[Applicant::Cellphone] = kNoMobile;
    if (a[Applicant::Zip].empty()) a[Applicant::Zip] = kNoPostcode;
}

bool BreaksBodyLayout(std::string_view gbk) {
    // Double-byte aware: a trail byte 0x7C inside a character is no separator.
    for (size_t i = 0; i < gbk.size(); ++i) {
        const auto c = static_cast<unsigned char>(gbk[i]);
        if (IsGbkLeadByte(c) && i + 1 < gbk.size()) {
            const auto t = static_cast<unsigned char>(gbk[i + 1]);
            // A lead byte without a valid trail byte, or at the end of the text, is tested as a
            // single byte, so in 0x81 CR the CR is still found.
            if (t >= 0x40 && t <= 0xFE && t != 0x7F) {
                ++i;
                continue;
            }
        }
        if (c == '|' || c == '\r' || c == '\n') return true;
    }
    return false;
}

bool WriteOpenRequest(TROperator& op, std::string_view mac, const Applicant& a,
                      std::string& error) {
    if (BreaksBodyLayout(mac)) {
        error = G("网卡地址含有“|”或换行符！");
        return false;
    }
    std::string body(mac);
    body += '|';
    // The body is built in a local string and moved into the record at the end, so a refused field
    // leaves `op` as it was.
    for (int f = 0; f < Applicant::Count; ++f) {
        if (BreaksBodyLayout(a.fields[f])) {
            error = G("开户资料含有“|”或换行符！");
            return false;
        }
        body += a.fields[f];
        body += '|';
    }
    op.RequestFunction = kOpenFunction;
    op.RequestBody = std::move(body);
    return true;
}

OpenAnswer ReadOpenAnswer(std::string_view text) {
    OpenAnswer r;
    r.account = TrimStr(GetFieldView(text, 0));
    r.password = GetField(text, 1);
    r.errorText = TrimStr(GetFieldView(text, 3));
    // The return code is read as a number: "0", "00" and " 0" are all success.
    long long code = 0;
    r.ok = TryParseInt(GetFieldView(text, 2), code) && code == 0 && !r.account.empty();
    return r;
}

namespace {

std::string Digits(const char* format, int a, int b, int c) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, a, b, c);
    return buf;
}

std::string DateText(const std::tm& t) {
    return Digits("%04d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

}  // namespace

std::string StatisticsFileName(const std::tm& local) {
    return "自助开户统计" + DateText(local) + ".Txt";
}

bool AppendStatistics(const std::string& dir, const std::tm& local, std::string_view text,
                      std::string& error) {
    const std::string path = dir + StatisticsFileName(local);
    std::ofstream out(path, std::ios::binary | std::ios::app);
    const std::string entry = "[" + DateText(local) + "-" +
                              Digits("%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec) +
                              "]" + std::string(text) + "\r\n\r\n";
    out.write(entry.data(), static_cast<std::streamsize>(entry.size()));
    out.flush();
    if (!out) {
        // The name is UTF-8, as the file system keeps it; the message is GBK.
        error = G("统计文件『") + Utf8ToGbk(StatisticsFileName(local)) + G("』无法写入！");
        return false;
    }
    return true;
}

std::string RegistrationEntry(std::string_view account, const Applicant& a) {
    return G("   资产账号为:") + std::string(account) + G("，姓名：") + a[Applicant::Name] +
           G("，身份证号：") + a[Applicant::PersonalId] + G("，邮件地址：") + a[Applicant::Email] +
           G("，地址：") + a[Applicant::Address] + G("，邮编：") + a[Applicant::Zip] +
           G("，手机：") + a[Applicant::Cellphone] + G("，电话:") + a[Applicant::Phone] +
           G(",职务：") + a[Applicant::Duty];
}
