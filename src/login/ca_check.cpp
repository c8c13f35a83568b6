#include "login/ca_check.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <algorithm>

#include "common/gbk.h"
#include "common/ini_file.h"
#include "common/ui/message_service.h"
#include "common/ui/qt_gbk.h"
#include "platform/cert_engine.h"

namespace {

const char* const kCASection = "CA";

// Trim as the system's texts are trimmed: every byte up to a blank at both ends.
std::string Trimmed(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return std::string(s.substr(b, e - b));
}

std::string InProgramFolder(const std::string& path, const std::string& exeDir) {
    if (path.empty() || path.front() == '/') return path;
    return exeDir + path;
}

// The authority's web address and the reminder to renew, for the validity messages.
QString RenewText(const std::string& webAddress) {
    return U("\r\n请及时到上海市数字证书认证中心更新证书！\r\nCA中心网址：") +
           QStringFromGbk(webAddress);
}

}  // namespace

CertEngineSettings ReadCertEngineSettings(const IniFile& ini, const std::string& exeDir) {
    CertEngineSettings s;
    // The module is never looked up by name: only an absolute path is used.
    s.modulePath = ini.ReadString(kCASection, "Module");
    s.caFile = InProgramFolder(ini.ReadString(kCASection, "CACert"), exeDir);
    s.crlFile = InProgramFolder(ini.ReadString(kCASection, "CRL"), exeDir);
    return s;
}

std::string ReadCAWebAddress(const IniFile& ini) {
    return ini.ReadString(kCASection, "WebAddress");
}

QString CAErrorText(uint32_t code) {
    if (code == 0) return {};
    const unsigned n = code & 0xFF;
    switch (n) {
    case 0: return U("装载动态库出错！！！错误编号:82040000");
    case 1: return U("内存分配错误！！！错误编号：82040001");
    case 2: return U("读写私钥设备失败！！！错误编号：82040002");
    case 3: return U("私钥密码错误！！！错误编号：82040003");
    case 6: return U("读证书失败！！！错误编号：82040006");
    case 7: return U("密码错误！！！错误编号：82040007");
    case 9: return U("缓冲区不够长！！！错误编号：82040009");
    case 10: {
        const QString rule(51, QLatin1Char('-'));
        const QString crlf = QStringLiteral("\r\n");
        return U("初始化错误！！！错误编号：8204000A") + crlf + rule + crlf +
               U("1、请查看USB KEY驱动是否安装好；") + crlf + U("2、请查看USB KEY密码是否被锁；") +
               crlf + U("3、请检查USB KEY是否插好") + crlf + rule + crlf;
    }
    case 11: return U("清除环境错误！！！错误编号：8204000B");
    case 15: return U("证书错误！！！错误编号：8204000F");
    case 18: return U("证书已过期！！！错误编号：82040012");
    case 20: return U("证书链错误！！！错误编号：82040014");
    case 21: return U("验证证书链失败！！！错误编号：82040015");
    case 22: return U("证书已废除！！！错误编号：82040016");
    case 23: return U("黑名单文件错误,错误编号：82040017");
    case 24: return U("连接失败！！！错误编号：82040018");
    case 25: return U("OCSP请求组包错！！！错误编号：82040019");
    case 26: return U("OCSP回包无效！！！错误编号：8204001A");
    case 27: return U("OCSP回包错误！！！错误编号：8204001B");
    case 28: return U("OCSP回包有效期外！！！错误编号：8204001C");
    case 29: return U("OCSP回包验证签名错误！！！错误编号：8204001D");
    case 30: return U("证书状态不明！！！错误编号：8204001E");
    case 52: return U("获取证书级别错误！！！错误编号：82040034");
    case 53: return U("读配置文件错误！！！错误编号：82040035");
    case 55: return U("私钥密码密码长度错误。最长8位！！！错误编号：82040037");
    default: break;
    }
    const bool system = n == 4 || n == 5 || n == 8 || (n >= 12 && n <= 14) || n == 16 ||
                        n == 17 || n == 19 || (n >= 31 && n <= 51) || n == 54 || n == 255;
    if (!system) return {};
    return U("系统错误,错误编号：8204") +
           QStringLiteral("%1").arg(n, 4, 16, QLatin1Char('0')).toUpper();
}

std::string CALogLine(const QDateTime& at, std::string_view gbkText) {
    std::string text(gbkText.substr(0, std::min(gbkText.size(), kCALogTextMax)));
    if (text.size() < gbkText.size()) {
        // Cut before a double-byte character that the limit would split.
        size_t i = 0;
        while (i < text.size()) {
            const size_t width = IsGbkLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
            if (i + width > text.size()) break;
            i += width;
        }
        text.resize(i);
    }
    return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss->")).toStdString() + text + "\r\n";
}

std::string ClientFolderOf(const ProgramContext& ctx) {
    return ctx.ExeDir + std::to_string(ctx.Operator.ClientNo);
}

TRCDoneForCA::TRCDoneForCA(UsbKeyEnvironment& env, QWidget* boxParent)
    : env_(env), boxParent_(boxParent) {}

void TRCDoneForCA::WriteLog(const std::string& fileName, std::string_view gbkText) {
    QFile file(QString::fromStdString(fileName));
    const bool existed = file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        warn(existed ? U("日志文件不能打开") : U("日志文件不能创建"));
        return;
    }
    const std::string line = CALogLine(QDateTime::currentDateTime(), gbkText);
    if (file.write(line.data(), static_cast<qint64>(line.size())) !=
            static_cast<qint64>(line.size()) ||
        !file.flush()) {
        warn(U("日志文件写入错误：") + file.errorString());
    }
}

void TRCDoneForCA::log(std::string_view gbkText) {
    if (logDir_.empty()) return;  // never a ca.log at the file system's root
    WriteLog(logDir_ + "/ca.log", gbkText);
}

void TRCDoneForCA::warn(const QString& text) {
    env_.messages.show(boxParent_, MessageKind::Warning, text);
}

void TRCDoneForCA::hint(TUsbKeyRequest& request, const char* utf8) {
    if (!request.HintLabel) return;
    request.HintLabel->setText(U(utf8));
    request.HintLabel->repaint();
}

bool TRCDoneForCA::VerifyUsbKey(TUsbKeyRequest& request) {
    CertEngine& engine = env_.engine;
    switch (engine.Load()) {
    case CertLoad::LibraryMissing:
        env_.messages.show(boxParent_, MessageKind::Error, U("动态链接库调用失败"));
        log(G("动态链接库调用失败"));
        return false;
    case CertLoad::EntryMissing:
        env_.messages.show(boxParent_, MessageKind::Error, U("GetProcAddress调用失败"));
        log(G("GetProcAddress调用失败"));
        return false;
    case CertLoad::Loaded:
        break;
    }
    const bool ok = check(request);
    engine.Unload();
    return ok;
}

bool TRCDoneForCA::check(TUsbKeyRequest& request) {
    CertEngine& engine = env_.engine;
    // A failure: its words in a warning box and in the log, and the step's hint.
    auto fail = [&](uint32_t code, const char* hintText) {
        const QString text = CAErrorText(code);
        warn(text);
        log(QStringToGbk(text));
        hint(request, hintText);
        return false;
    };

    hint(request, "正在初始化...");
    if (const uint32_t rc = engine.InitialSession(request.Password); rc != CertCode::Ok) {
        const QString text = CAErrorText(rc);
        fail(rc, "初始化失败！");
        if (text.endsWith(QLatin1String("82040003")) && ++wrongPasswords_ == 3) {
            env_.messages.show(boxParent_, MessageKind::Information,
                               U("错误次数达到三次,即将退出系统！"));
        }
        return false;
    }
    log(G("初始化OK"));
    wrongPasswords_ = 0;

    hint(request, "正在读取证书...");
    std::string der;
    if (const uint32_t rc = engine.GetSelfCertificate(request.Password, der); rc != CertCode::Ok) {
        return fail(rc, "读取证书失败！");
    }
    log(G("取证书OK"));
    certificate_ = std::move(der);

    hint(request, "正在验证证书有效期...");
    int days = 0;
    if (const uint32_t rc = engine.GetCertValidDate(certificate_, days); rc != CertCode::Ok) {
        return fail(rc, "读取证书有效期失败！");
    }
    daysLeft_ = days;
    if (days >= 1 && days <= 30) {
        env_.messages.show(boxParent_, MessageKind::Information,
                           U("您的数字证书有效期还有:") + QString::number(days) + U("天！") +
                               RenewText(env_.webAddress));
    } else if (days <= 0) {
        const QString text = U("您的数字证书已过期！") + RenewText(env_.webAddress);
        warn(text);
        log(QStringToGbk(text));
    }
    log(G("数字证书剩余有效天数:") + std::to_string(days) + G("天！"));

    std::string detail;
    const uint32_t detailRc = engine.GetCertDetail(certificate_, kCertUserNameItem, detail);
    detail_ = Trimmed(detail.substr(0, detail.find('\0')));
    std::string userName = request.UserName;
    userName.erase(std::remove(userName.begin(), userName.end(), ' '), userName.end());
    userName = Trimmed(userName);
    if (detailRc != CertCode::Ok || userName != detail_) {
        const QString text = userName != detail_ ? U("用户名校验失败！") : CAErrorText(detailRc);
        warn(text);
        log(QStringToGbk(text));
        hint(request, "用户名校验失败！");
        return false;
    }
    hint(request, "用户名校验成功！");
    log(G("用户名校验成功！"));

    if (const uint32_t rc = engine.SetConfiguration(1); rc != CertCode::Ok) {
        return fail(rc, "配置参数设置失败！");
    }
    hint(request, "配置参数设置成功！");

    hint(request, "正在验证黑名单,请稍候...");
    if (const uint32_t rc = engine.VerifyCertificate(certificate_); rc != CertCode::Ok) {
        return fail(rc, "黑名单验证失败！");
    }
    hint(request, "黑名单验证成功！");
    log(G("黑名单验证成功！"));
    return true;
}
