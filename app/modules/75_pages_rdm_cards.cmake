# The RDM configuration cards of the RDM device page: the shared card state (changes judged by
# the device's answer, test mode carried into every object), the generic and composite cards
# (C++ state and QML) and the registry the device page asks for its cards.
kl_add_module(pages_rdm_cards
  SOURCES
    Pages/Devices/Rdm_Cards/rdm_card_state.h
    Pages/Devices/Rdm_Cards/rdm_card_state.cpp
    Pages/Devices/Rdm_Cards/rdm_generic_cards.h
    Pages/Devices/Rdm_Cards/rdm_generic_cards.cpp
    Pages/Devices/Rdm_Cards/rdm_composite_cards.h
    Pages/Devices/Rdm_Cards/rdm_composite_cards.cpp
    Pages/Devices/Rdm_Cards/rdm_network_cards.h
    Pages/Devices/Rdm_Cards/rdm_network_cards.cpp
    Pages/Devices/Rdm_Cards/rdm_form_cards.h
    Pages/Devices/Rdm_Cards/rdm_form_cards.cpp
    Pages/Devices/Rdm_Cards/rdm_manufacturer_card.h
    Pages/Devices/Rdm_Cards/rdm_manufacturer_card.cpp
    Pages/Devices/Rdm_Cards/rdm_info_cards.h
    Pages/Devices/Rdm_Cards/rdm_info_cards.cpp
    Pages/Devices/Rdm_Cards/rdm_card_registry.h
    Pages/Devices/Rdm_Cards/rdm_card_registry.cpp
  DEPS kl_rdm_network kl_rdm_pids kl_rdm kl_widgets kl_shell_helpers kl_core Qt6::Gui Qt6::Qml Qt6::Quick
)
qt_add_resources(kl_pages_rdm_cards "pages_rdm_cards_qml" PREFIX "/" BASE ${CMAKE_CURRENT_SOURCE_DIR}
  FILES
    Pages/Devices/Rdm_Cards/RdmCardFrame.qml
    Pages/Devices/Rdm_Cards/RdmCardButton.qml
    Pages/Devices/Rdm_Cards/RdmButtonListCard.qml
    Pages/Devices/Rdm_Cards/RdmSingleButtonCard.qml
    Pages/Devices/Rdm_Cards/RdmNumberCard.qml
    Pages/Devices/Rdm_Cards/RdmTextFieldCard.qml
    Pages/Devices/Rdm_Cards/RdmStaticInfoCard.qml
    Pages/Devices/Rdm_Cards/RdmLockCard.qml
    Pages/Devices/Rdm_Cards/RdmDisplayLevelCard.qml
    Pages/Devices/Rdm_Cards/RdmDnsNameServerCard.qml
    Pages/Devices/Rdm_Cards/RdmNetworkInterfaceCard.qml
    Pages/Devices/Rdm_Cards/RdmDimmerInfoCard.qml
    Pages/Devices/Rdm_Cards/RdmFieldsCard.qml
    Pages/Devices/Rdm_Cards/RdmPresetStatusCard.qml
    Pages/Devices/Rdm_Cards/RdmCommsStatusCard.qml
    Pages/Devices/Rdm_Cards/RdmManufacturerCard.qml
    Pages/Devices/Rdm_Cards/RdmPresetPlaybackCard.qml
    Pages/Devices/Rdm_Cards/RdmCapturePresetCard.qml
    Pages/Devices/Rdm_Cards/RdmRealTimeClockCard.qml
    Pages/Devices/Rdm_Cards/RdmDatePickerSheet.qml
    Pages/Devices/Rdm_Cards/RdmTimePickerSheet.qml
    Pages/Devices/Rdm_Cards/RdmSensorCard.qml
    Pages/Devices/Rdm_Cards/RdmLinesCard.qml
    Pages/Devices/Rdm_Cards/RdmSlotInfoCard.qml
    Pages/Devices/Rdm_Cards/RdmStatusMessagesCard.qml
)
