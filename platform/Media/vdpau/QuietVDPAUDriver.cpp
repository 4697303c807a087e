// The one entry point libvdpau calls in a driver. There is no device here: the answer is
// VDP_STATUS_NO_IMPLEMENTATION (1), which libvdpau passes on without a word.
extern "C" __attribute__((visibility("default"))) int vdp_imp_device_create_x11(void*, int, void*, void*) {
    return 1;
}
