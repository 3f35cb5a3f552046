# Asset pipeline targets; included by the top-level Makefile (paths are
# relative to the repository root).
#   make assets         rebuild every picture and sound, then verify them
#   make assets-check   verify assets/GRAPHICS/ as committed
#   make contact-sheet  build/contact_sheet.png with every picture labelled

ASSET_TOOL_PACKAGES := librsvg2-bin sox libsox-fmt-mp3 lame imagemagick
ASSET_TOOLS_DIR := tools/assets

.PHONY: assets assets-check contact-sheet asset-tools

asset-tools:
	@missing=""; \
	for p in $(ASSET_TOOL_PACKAGES); do \
	  dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "installing:$$missing"; \
	    apt-get install -y $$missing || { apt-get update && apt-get install -y $$missing; }; \
	  else \
	    echo "asset tools missing; run:"; \
	    echo "  sudo apt-get install -y $(ASSET_TOOL_PACKAGES)"; \
	    exit 1; \
	  fi; \
	fi

assets: asset-tools
	bash $(ASSET_TOOLS_DIR)/build.sh
	bash $(ASSET_TOOLS_DIR)/check.sh

assets-check: asset-tools
	bash $(ASSET_TOOLS_DIR)/check.sh

contact-sheet: asset-tools
	bash $(ASSET_TOOLS_DIR)/contact_sheet.sh
