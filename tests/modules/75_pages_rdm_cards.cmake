# The RDM configuration cards against a scripted node link and the offline test responder,
# and a page of cards offscreen, grabbed to PNG and driven with the mouse.
kl_add_test(pages_rdm_cards
  SOURCES
    Pages/Devices/Rdm_Cards/rdm_cards_test.cpp
  DEPS kl_pages_rdm_cards kl_rdm_network kl_rdm_pids kl_rdm kl_widgets kl_shell_helpers kl_core Qt6::Quick Qt6::QuickControls2 Qt6::Qml Qt6::Test)
