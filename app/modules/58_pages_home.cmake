# The shell's pages: home with its start-up prompts, the main menu, the onboarding tour and
# help walkthroughs, FAQ and offline help, feedback, what's new and the product catalogue.
kl_add_module(pages_home
  SOURCES
    Pages/Home/home_ports.h
    Pages/Home/home_ports.cpp
    Pages/Home/home_texts.h
    Pages/Home/home_texts.cpp
    Pages/Home/news_query.h
    Pages/Home/news_query.cpp
    Pages/Home/home_page.h
    Pages/Home/home_page.cpp
    Pages/Home/home_registration.cpp
    Pages/Menu/main_menu.h
    Pages/Menu/main_menu.cpp
    Pages/Help/feedback.h
    Pages/Help/feedback.cpp
    Pages/Product/products.h
    Pages/Product/products.cpp
    Controllers/Helpers/help_controller.h
    Controllers/Helpers/help_controller.cpp
  DEPS kl_cloud kl_widgets kl_network kl_repos kl_shell_helpers kl_model_show kl_model kl_core
       Qt6::Gui Qt6::Qml Qt6::Quick
)
qt_add_resources(kl_pages_home "pages_home_qml" PREFIX "/" BASE ${CMAKE_CURRENT_SOURCE_DIR}
  FILES
    Pages/Home/HomePage.qml
    Pages/Home/HomeCard.qml
    Pages/Home/HomeOnboardingOverlay.qml
    Pages/Home/HomeIcon.qml
    Pages/Menu/MainMenu.qml
    Pages/Help/FAQHelp.qml
    Pages/Help/OfflineModeHelp.qml
    Pages/Help/FeedbackPage.qml
    Pages/Help/HelpWalkthrough.qml
    Pages/Help/PageHeader.qml
    Pages/Promotions/VersionTwelvePage.qml
    Pages/Product/ProductsPage.qml
    Pages/Product/ProductDetails.qml
    Pages/Home/icons/back.svg
    Pages/Home/icons/box.svg
    Pages/Home/icons/chevron_right.svg
    Pages/Home/icons/expand.svg
    Pages/Home/icons/flash_off.svg
    Pages/Home/icons/grid.svg
    Pages/Home/icons/help.svg
    Pages/Home/icons/home.svg
    Pages/Home/icons/info.svg
    Pages/Home/icons/music_note.svg
    Pages/Home/icons/offline.svg
    Pages/Home/icons/open_in_new.svg
    Pages/Home/icons/person.svg
    Pages/Home/icons/plus.svg
    Pages/Home/icons/save.svg
    Pages/Home/icons/send.svg
    Pages/Home/icons/settings.svg
    Pages/Home/icons/warning.svg
)
