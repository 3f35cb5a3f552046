// The browser shell's entry: the page calls main once its data is loaded.
#include "app/GameApp.h"
#include "engine/BrowserShell.h"

int main() {
    return engine::runBrowser(GameApp::info(), [] { return std::make_unique<GameApp>(); });
}
