/// <reference types="vite/client" />
/// <reference types="vite-plugin-pwa/vanillajs" />

declare module '*.vue' {
  import type { DefineComponent } from 'vue';
  const component: DefineComponent<object, object, unknown>;
  export default component;
}

interface ImportMetaEnv {
  readonly VITE_SERVICE_BASE?: string;
  readonly VITE_DEFAULT_SERVICE_BASE?: string;
  readonly VITE_SITE_BASE?: string;
  readonly VITE_PRODUCT?: string;
  readonly VITE_WX_APPID?: string;
  readonly VITE_DY_CLIENT_KEY?: string;
  /** WeChat's resource host (origin) that serves the QR sign-in script. */
  readonly VITE_WX_RES_HOST?: string;
  /** Douyin's open-platform host (origin) that serves the authorisation page. */
  readonly VITE_DY_OPEN_HOST?: string;
  readonly VITE_VERSION?: string;
  readonly VITE_BUILD_ID?: string;
  /** Milliseconds since the epoch. */
  readonly VITE_BUILD_TIME?: string;
}
