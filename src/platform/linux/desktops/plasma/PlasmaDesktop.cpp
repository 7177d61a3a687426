#include "platform/linux/desktops/plasma/PlasmaDesktop.h"

#include "common/PathText.h"
#include "platform/linux/desktops/BackEndProvider.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include <array>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace zarvo {

namespace {

// center, tile, stretch, fit (PreserveAspectFit), fill (PreserveAspectCrop)
constexpr std::array<int, 5> kFillModes = {6, 3, 0, 1, 2};

// The image of the desktop on the screen numbered first (the first desktop
// when none is there).
constexpr char kGetScript[] = "var all = desktops();"
                              "var d = all[0];"
                              "for (var i = 0; i < all.length; i++) {"
                              " if (all[i].screen == first) { d = all[i]; break; }"
                              "}"
                              "d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];"
                              "print(d.readConfig(\"FillMode\") + \"\\n\" + d.readConfig(\"Image\"));";

// Each screen's number and its place, as [number, x, y, width, height].
constexpr char kScreensScript[] = "var found = [];"
                                  "for (var s = 0; s < screenCount; s++) {"
                                  " var g = screenGeometry(s);"
                                  " found.push([s, g.x, g.y, g.width, g.height]);"
                                  "}"
                                  "print(JSON.stringify(found));";

// Every desktop shows the image plugin with the image imageOf(d) and fillMode.
constexpr char kSetScript[] = "var all = desktops();"
                              "for (var i = 0; i < all.length; i++) {"
                              " var d = all[i];"
                              " d.wallpaperPlugin = \"org.kde.image\";"
                              " d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];"
                              " d.writeConfig(\"Image\", imageOf(d));"
                              " d.writeConfig(\"FillMode\", fillMode);"
                              "}";

constexpr char kCaptureScript[] = "var saved = [];"
                                  "var all = desktops();"
                                  "for (var i = 0; i < all.length; i++) {"
                                  " var d = all[i];"
                                  " var entry = {id: d.id, plugin: d.wallpaperPlugin, groups: {}};"
                                  " var plugins = [d.wallpaperPlugin];"
                                  " if (d.wallpaperPlugin != \"org.kde.image\") plugins.push(\"org.kde.image\");"
                                  " for (var p = 0; p < plugins.length; p++) {"
                                  "  d.currentConfigGroup = [\"Wallpaper\", plugins[p], \"General\"];"
                                  "  var config = {};"
                                  "  var keys = d.configKeys;"
                                  "  for (var k = 0; k < keys.length; k++) config[keys[k]] = d.readConfig(keys[k]);"
                                  "  entry.groups[plugins[p]] = config;"
                                  " }"
                                  " saved.push(entry);"
                                  "}"
                                  "print(JSON.stringify(saved));";

// The captured JSON is handed back as a string literal and parsed by the shell.
constexpr char kPutScript[] = "var all = desktops();"
                              "for (var i = 0; i < all.length; i++) {"
                              " var d = all[i];"
                              " for (var s = 0; s < saved.length; s++) {"
                              "  if (saved[s].id != d.id) continue;"
                              "  d.wallpaperPlugin = saved[s].plugin;"
                              "  for (var plugin in saved[s].groups) {"
                              "   d.currentConfigGroup = [\"Wallpaper\", plugin, \"General\"];"
                              "   var config = saved[s].groups[plugin];"
                              "   for (var key in config) d.writeConfig(key, config[key]);"
                              "  }"
                              " }"
                              "}";

// What plasmashell printed, or why there is nothing.
struct Answer {
    SetOutcome outcome = SetOutcome::NoDesktop;
    std::string output;
};

// A connection of our own: one that notices when its bus has gone and is
// then made again, instead of the process-wide one Qt keeps for good. It is
// made to the address the session names now: the D-Bus library reads the
// session's address only once for a process, and would go on trying a bus
// that has gone when the session's bus is another one now.
QDBusConnection SessionBus() {
    static const QString name = QStringLiteral("zarvo-plasma");
    static std::mutex lock;
    static QString madeFor;
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    const std::lock_guard<std::mutex> hold(lock);
    QDBusConnection bus(name);
    if (!bus.isConnected() || address != madeFor) {
        QDBusConnection::disconnectFromBus(name);
        bus = address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)
                                : QDBusConnection::connectToBus(address, name);
        madeFor = address;
    }
    return bus;
}

Answer Evaluate(const std::string& script) {
    const QDBusConnection bus = SessionBus();
    if (!bus.isConnected()) {
        return {};
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.kde.plasmashell"), QStringLiteral("/PlasmaShell"),
                                       QStringLiteral("org.kde.PlasmaShell"), QStringLiteral("evaluateScript"));
    call << QString::fromStdString(script);
    const QDBusMessage reply = bus.call(call, QDBus::Block);
    if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1) {
        return {SetOutcome::Set, reply.arguments().front().toString().toStdString()};
    }
    // No shell on the bus is no Plasma session; a shell that answers with
    // an error (a script it rejects) is a refusal.
    const QString error = reply.errorName();
    const bool absent = error == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown") ||
                        error == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner") ||
                        error == QStringLiteral("org.freedesktop.DBus.Error.Disconnected");
    return {absent ? SetOutcome::NoDesktop : SetOutcome::Refused, {}};
}

// The text as a JavaScript string literal. A JSON string is one, but for the
// two line separators older script engines end a literal at.
std::string Literal(const QString& text) {
    QString json = QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
    json = json.mid(1, json.size() - 2);
    json.replace(QChar(0x2028), QStringLiteral("\\u2028")).replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return json.toStdString();
}

// The picture as the URL Plasma opens; nothing for a path it cannot name
// (Plasma, on Qt, names files in UTF-8).
std::optional<std::string> ImageUrl(const std::filesystem::path& image) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(image, error);
    if (error) {
        return std::nullopt;
    }
    const QString file = QFile::decodeName(QByteArray::fromStdString(absolute.native()));
    if (QFile::encodeName(file).toStdString() != absolute.native()) {
        return std::nullopt;
    }
    return Literal(QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded));
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

void PlasmaDesktop::Provide() {
    ProvideBackEnd(DesktopKind::Plasma, [] { return std::make_unique<PlasmaDesktop>(); });
}

int PlasmaDesktop::FillModeOf(int position) {
    return position >= 0 && position < static_cast<int>(kFillModes.size()) ? kFillModes[position] : kFillModes[0];
}

int PlasmaDesktop::PositionOf(int fillMode) {
    for (size_t k = 0; k < kFillModes.size(); ++k) {
        if (kFillModes[k] == fillMode) {
            return static_cast<int>(k);
        }
    }
    return 0;
}

SetOutcome PlasmaDesktop::Apply(const std::filesystem::path& image, int position) {
    const auto url = ImageUrl(image);
    if (!url) {
        return SetOutcome::Refused;
    }
    return Evaluate("var fillMode = " + std::to_string(FillModeOf(position)) +
                    ";"
                    "var imageOf = function (d) { return " +
                    *url + "; };" + kSetScript)
        .outcome;
}

std::vector<ScreenArea> PlasmaDesktop::ShellScreens() {
    std::vector<ScreenArea> screens;
    const auto answer = Evaluate(kScreensScript);
    if (answer.outcome != SetOutcome::Set) {
        return screens;
    }
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(answer.output));
    for (const QJsonValue& entry : document.array()) {
        const QJsonArray screen = entry.toArray();
        if (screen.size() != 5 || !screen[0].isDouble()) {
            continue;
        }
        // Plasma's places are in its logical pixels, which may come in fractions.
        const auto at = [&](int k) { return static_cast<int>(std::lround(screen[k].toDouble())); };
        screens.push_back({at(1), at(2), at(3), at(4), std::to_string(at(0))});
    }
    return screens;
}

std::vector<ScreenArea> PlasmaDesktop::Screens() {
    return OrderScreens(ShellScreens());
}

SetOutcome PlasmaDesktop::ApplyEach(const std::vector<std::filesystem::path>& images, int position) {
    if (images.empty()) {
        return SetOutcome::Refused;
    }
    const std::vector<ScreenArea> screens = ShellScreens();
    const std::vector<ScreenArea> ordered = OrderScreens(screens);
    if (ordered.size() < 2) {
        return Apply(images.front(), position);
    }
    std::vector<std::string> urls;
    for (std::size_t i = 0; i < images.size() && i < ordered.size(); ++i) {
        auto url = ImageUrl(images[i]);
        if (!url) {
            return SetOutcome::Refused;
        }
        urls.push_back(std::move(*url));
    }
    // Each screen's number with its picture; a desktop on no screen we know
    // of shows the first.
    std::string byScreen;
    for (const ScreenArea& screen : screens) {
        const int picture = std::max(0, PictureScreenOf(ordered, screen));
        byScreen += "\"" + screen.name + "\": " + urls[static_cast<std::size_t>(picture) % urls.size()] + ",";
    }
    return Evaluate("var fillMode = " + std::to_string(FillModeOf(position)) + ";var images = {" + byScreen +
                    "};"
                    "var imageOf = function (d) {"
                    " return images.hasOwnProperty(String(d.screen)) ? images[String(d.screen)] : " +
                    urls.front() + "; };" + kSetScript)
        .outcome;
}

bool PlasmaDesktop::GetWallpaper(WString* path, std::uint32_t* style) {
    const auto screens = Screens();
    const auto answer =
        Evaluate("var first = " + (screens.empty() ? std::string("-1") : screens.front().name) + ";" + kGetScript);
    if (answer.outcome != SetOutcome::Set) {
        return false;
    }
    const std::string_view output = Trim(answer.output);
    const auto newline = output.find('\n');
    if (newline == std::string_view::npos) {
        return false;
    }
    const std::string mode(Trim(output.substr(0, newline)));
    const std::string_view image = Trim(output.substr(newline + 1));
    std::string file;
    if (!image.empty() && image.front() == '/') {
        file = image;
    } else if (const QUrl url(QString::fromUtf8(image.data(), static_cast<qsizetype>(image.size())));
               url.isLocalFile()) {
        file = QFile::encodeName(url.toLocalFile()).toStdString();
    } else {
        return false;
    }
    char* stop = nullptr;
    const long fillMode = std::strtol(mode.c_str(), &stop, 10);
    // Plasma's own default when no fill mode was ever written is PreserveAspectCrop.
    *style = static_cast<std::uint32_t>(PositionOf(mode.empty() || *stop != '\0' ? 2 : static_cast<int>(fillMode)));
    *path = PathToText(std::filesystem::path(file));
    return true;
}

std::optional<std::string> PlasmaDesktop::Capture(const std::filesystem::path&) {
    const auto answer = Evaluate(kCaptureScript);
    if (answer.outcome != SetOutcome::Set) {
        return std::nullopt;
    }
    const std::string_view json = Trim(answer.output);
    if (json.empty() || json.front() != '[') {
        return std::nullopt;
    }
    return std::string(json);
}

bool PlasmaDesktop::Put(std::string_view state, const std::filesystem::path&) {
    const QString text = QString::fromUtf8(state.data(), static_cast<qsizetype>(state.size()));
    return Evaluate("var saved = JSON.parse(" + Literal(text) + ");" + kPutScript).outcome == SetOutcome::Set;
}

} // namespace zarvo
