// The desktop shell: parses the options, opens the window and runs the game.
#include "app/GameApp.h"
#include "engine/DesktopShell.h"

int main(int argc, char** argv) {
    return engine::runDesktop(argc, argv, GameApp::info(), [] { return std::make_unique<GameApp>(); });
}
