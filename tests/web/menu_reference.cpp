// The main menu as the desktop build lays it out, for the browser test to compare against: the
// headless device (the same game and engine, software drawing) at the browser's size draws the
// menu into a PNG and lists where its pictures and labels are.
//   web_menu_reference OUT.png OUT.json [WIDTH HEIGHT [X,Y ...]]
// Each X,Y (pixels from the top left) is tapped on the menu first, half a second apart, so that
// the list also tells where the shop's and the notices' buttons are; "back" presses the back key.
// QUORVEL_REFERENCE_STORE names the store's file (one that cannot be made shows the menu of a game that
// cannot save).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/GameApp.h"
#include "engine/testing/Device.h"

namespace {
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
    return out + "\"";
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc < 5) {
        std::fprintf(stderr, "usage: %s OUT.png OUT.json [WIDTH HEIGHT [X,Y ...]]\n", argv[0]);
        return 2;
    }
    engine::testing::DeviceOptions options;
    options.width = argc >= 5 ? std::stoi(argv[3]) : 1280;
    options.height = argc >= 5 ? std::stoi(argv[4]) : 720;
    if (const char* store = std::getenv("QUORVEL_REFERENCE_STORE")) options.storePath = store;
    engine::testing::Device device(options, [] { return std::make_unique<GameApp>(); });
    device.launch();
    device.advance(6.0);  // splash, title and their fades take 4.5 s
    for (int i = 5; i < argc; ++i) {
        float x = 0, y = 0;
        if (std::string(argv[i]) == "back") {
            device.backKey();
            device.advance(0.5);
            continue;
        }
        if (std::sscanf(argv[i], "%f,%f", &x, &y) != 2) return 2;
        device.tap(x, static_cast<float>(options.height) - y);
        device.advance(0.5);
    }
    if (!device.screenshot(argv[1])) return 1;

    std::ofstream json(argv[2]);
    json << "{\"width\": " << options.width << ", \"height\": " << options.height << ", \"nodes\": [\n";
    bool first = true;
    for (const engine::testing::NodeInfo& n : device.nodes()) {
        if (!n.visible || n.opacity < 255 || n.width < 4 || n.height < 4) continue;
        if (n.type != "sprite" && n.type != "label") continue;
        const engine::Point2 anchor = n.node->getAnchorPoint();
        const float left = n.x - anchor.x * n.width;
        const float top = static_cast<float>(options.height) - (n.y + (1 - anchor.y) * n.height);
        json << (first ? "" : ",\n") << " {\"type\": " << quoted(n.type) << ", \"image\": " << quoted(n.image)
             << ", \"text\": " << quoted(n.text) << ", \"left\": " << left << ", \"top\": " << top
             << ", \"width\": " << n.width << ", \"height\": " << n.height << ", \"rotation\": " << n.rotation
             << "}";
        first = false;
    }
    json << "\n]}\n";
    return json ? 0 : 1;
}
