import { createApp } from 'vue';
import App from './shell/App.vue';
import { createAppRouter } from './shell/router';
import { runStartup } from './shell/startup';
import './assets/styles.css';

runStartup();
const app = createApp(App);
app.use(createAppRouter());
app.mount('#app');
