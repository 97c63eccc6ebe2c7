// Resource ids of kelvora.exe.
#ifndef KL_HOST_RESOURCE_H
#define KL_HOST_RESOURCE_H

#define IDI_APP_ICON 101

#endif
